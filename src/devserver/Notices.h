// What the messaging service's own sender says to a user. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform::im {
class InProcessImService;
}

namespace devserver {

// The envelope of a logout notice from `from` to the user `to`: the account's newest login token as its body,
// so that only the phone holding another token takes it as logged in elsewhere.
std::string logoutNoticeEnvelope(const std::string& from, const std::string& to, const std::string& token);

// The id of the conversation in which the service's sender tells `userId` its notices, and whether an id is one.
std::string noticeConversationId(const std::string& userId);
bool isNoticeConversation(std::string_view conversationId);

// Tells `userId`'s phones open on the service, from the service's sender `sender`, that the account has logged in
// again with `token`: the user's notice conversation is made when missing, and the notice is told without keeping
// (InProcessImService::tellWithoutKeeping), so that the token reaches the user's own phones open now and nobody
// else, ever. False when it could not be told.
bool tellLoggedInElsewhere(platform::im::InProcessImService& messaging, const std::string& sender,
                           const std::string& userId, const std::string& token);

}  // namespace devserver
