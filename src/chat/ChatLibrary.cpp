#include "chat/ChatLibrary.h"

#include <memory>

#include "accounts/AccountLibrary.h"
#include "chat/ChatReplyModels.h"
#include "chat/ImSessionManager.h"
#include "chat/MessageViewController.h"
#include "views/MessagingManager.h"
#include "views/ScreenRegistry.h"

void setUpChatLibrary() {
  setUpAccountLibrary();
  registerChatReplyModels();
  ScreenRegistry::shared().add("MessageViewController", [] { return std::make_shared<MessageViewController>(); });
  MessagingManager::install(&ImSessionManager::instance());
}
