/*
 * Sets up the chat layer in order: the friend and health libraries, then the chat reply models,
 * then the chat screens, and last the session manager as the shell's messaging manager.
 */
#include "chat/ChatLibrary.h"

#include <memory>

#include "chat/ChatReplyModels.h"
#include "chat/ImSessionManager.h"
#include "chat/MessageViewController.h"
#include "chat/NearHotChatViewController.h"
#include "friends/FriendLibrary.h"
#include "health/HealthLibrary.h"
#include "views/MessagingManager.h"
#include "views/ScreenRegistry.h"

void setUpChatLibrary() {
  setUpFriendLibrary();
  setUpHealthLibrary();
  registerChatReplyModels();
  // Each factory builds a new screen on every call, registered under that screen's name.
  ScreenRegistry::shared().add("MessageViewController", [] { return std::make_shared<MessageViewController>(); });
  ScreenRegistry::shared().add("NearHotChatViewController",
                               [] { return std::make_shared<NearHotChatViewController>(); });
  MessagingManager::install(&ImSessionManager::instance());
}
