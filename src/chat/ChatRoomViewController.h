#pragma once

#include "chat/ChatBaseViewController.h"

// The chat screen of single chats (chat type 0) and of group and hot-chat rooms (chat type 1), as the
// messaging manager, the user card and the conversation list open it: the opener sets the conversation, its
// name (the title), logo, chat type and member count before pushing it. The base chat screen does the listing
// and the sending; this screen is what the openers make by name. Main thread.
class ChatRoomViewController : public ChatBaseViewController {
 public:
  void viewDidLoad() override;
};
