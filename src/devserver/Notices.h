// What the messaging service's own sender says to a user. Any thread.
#pragma once

#include <string>

namespace devserver {

// The envelope of a logout notice from `from` to the user `to`: the account's newest login token as its body,
// so that only the phone holding another token takes it as logged in elsewhere.
std::string logoutNoticeEnvelope(const std::string& from, const std::string& to, const std::string& token);

// The id of the conversation in which the service's sender tells `userId` its notices.
std::string noticeConversationId(const std::string& userId);

}  // namespace devserver
