#pragma once

#include <memory>
#include <string>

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

  // The installed manager of this Process; null before one is installed (the shell then skips messaging).
  static MessagingManager* current();
  // Not owned: the manager outlives its use, as a Process singleton does.
  static void install(MessagingManager* manager);
};
