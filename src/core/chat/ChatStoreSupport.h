// What the two halves of the chat store share; for MessageDataHelper's own files only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/storage/ObjectContext.h"

namespace chat_store {

platform::storage::ObjectContext& context();
// The logged-in user's id; none with nobody logged in, which then owns what is stored.
std::optional<std::string> currentUserId();
// Saves the main context; `then` runs on the main loop when the save reported no error.
void saveThen(std::function<void()> then);
// Saves the main context and posts "kConversationRefreshNotification" when the save reported no error.
void saveAndRefreshConversations();
void post(const char* notification);

}  // namespace chat_store
