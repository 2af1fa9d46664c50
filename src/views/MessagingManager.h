#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/im/ImCallbacks.h"

namespace ui {
class NavigationController;
}

// What the shell asks of the messaging manager. The manager lives in the chat library, above the shell; it
// installs itself here at start-up, so the shell reaches it without naming it. Main thread.
class MessagingManager {
 public:
  virtual ~MessagingManager() = default;
  // The logged-in user's chat client; the guest client closes once it is open.
  virtual void openWithClientId(const std::string& clientId) = 0;
  // The guest client keyed by the device identifier.
  virtual void observeWithClientId(const std::string& clientId) = 0;
  // Closes the user's chat client and opens the guest client again.
  virtual void closeIM() = 0;
  // Opens the group or hot-chat room of that conversation id on the navigation stack: joined for a logged-in
  // user, as a guest otherwise. A manager that opens no rooms does nothing.
  virtual void addGroupChat(const std::string& /*conversationId*/,
                            const std::shared_ptr<ui::NavigationController>& /*navigation*/) {}

  // What the friend screens ask of it.
  // Tells `userId` of a friend change in the single chat of the two users: `state` "0" a request (`content` its
  // greeting), "-1" accepted, "-2" refused, "9" removed. Nothing is kept of it on this side, and a failure is
  // silent. A manager that sends nothing does nothing.
  virtual void handleFriendRequest(const std::string& /*userId*/, const std::optional<std::string>& /*content*/,
                                   const std::string& /*state*/) {}
  // The single chat of the logged-in user with `userId`, made when there is none. A manager without a
  // messaging service answers at once with the service's not-opened error.
  virtual void fetchConversationWithUserId(const std::string& userId, platform::im::ImConversationCallback callback);
  // Pushes the chat screen of that single chat on the navigation stack, titled `name`, with `logo` as the
  // peer's avatar. A manager that opens no chats does nothing.
  virtual void openSingleChat(const std::shared_ptr<platform::im::ImConversation>& /*conversation*/,
                              const std::string& /*name*/, const std::string& /*logo*/,
                              const std::shared_ptr<ui::NavigationController>& /*navigation*/) {}

  // The installed manager of this Process; null before one is installed (the shell then skips messaging).
  static MessagingManager* current();
  // Not owned: the manager outlives its use, as a Process singleton does.
  static void install(MessagingManager* manager);
};
