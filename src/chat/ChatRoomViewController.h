#pragma once

#include <memory>
#include <string>

#include "chat/ImSessionStateView.h"
#include "views/BaseViewController.h"

namespace platform::im {
class ImConversation;
}

// The chat screen of single chats (chat type 0) and of group and hot-chat rooms (chat type 1), as the
// messaging manager opens it: the opener sets the conversation, its name (the title), logo, chat type and
// member count before pushing it. The message list and input come with the chat screens themselves; what stands
// already is what the messaging manager relies on of a chat screen: the conversation it shows becomes the
// current one, the app knows while it is on screen (and which conversation that is), and the session banner
// shows while the connection is down. Main thread.
class ChatRoomViewController : public BaseViewController, public ImSessionStateViewDelegate {
 public:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void sessionBrokenWithStateView(ImSessionStateView& view) override;
  void sessionFineWithStateView(ImSessionStateView& view) override;

  // The banner, once the view has loaded; in the view's tree only while the session is broken.
  const std::shared_ptr<ImSessionStateView>& sessionStateView() const { return sessionStateView_; }

  std::shared_ptr<platform::im::ImConversation> conversation;
  std::string name;
  std::string logo;
  long chatType = 0;
  long memberCount = 0;

 private:
  std::shared_ptr<ImSessionStateView> sessionStateView_;
  bool sessionStateViewShown_ = false;
};
