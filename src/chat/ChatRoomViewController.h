#pragma once

#include <memory>
#include <string>

#include "views/BaseViewController.h"

namespace platform::im {
class ImConversation;
}

// The chat screen of single chats (chat type 0) and of group and hot-chat rooms (chat type 1), as the
// messaging manager opens it: the opener sets the conversation, its name (the title), logo, chat type and
// member count before pushing it. The message list and input come with the chat screens themselves. Main
// thread.
class ChatRoomViewController : public BaseViewController {
 public:
  void viewDidLoad() override;

  std::shared_ptr<platform::im::ImConversation> conversation;
  std::string name;
  std::string logo;
  long chatType = 0;
  long memberCount = 0;
};
