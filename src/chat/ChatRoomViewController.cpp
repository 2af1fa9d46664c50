#include "chat/ChatRoomViewController.h"

#include "chat/ImSessionManager.h"
#include "platform/im/ImConversation.h"
#include "shell/AppDelegate.h"

void ChatRoomViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(name);
  if (conversation) ImSessionManager::instance().setConversation(conversation);
  sessionStateView_ = std::make_shared<ImSessionStateView>(ui::Rect(0, 0, view()->frame().width(), 44));
  sessionStateView_->setDelegate(std::dynamic_pointer_cast<ImSessionStateViewDelegate>(shared_from_this()));
  sessionStateViewShown_ = false;
  sessionStateView_->observeSessionState();
}

void ChatRoomViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto app = AppDelegate::shared()) app->isChatMessageRead = true;
  // Where the read flag of an arriving message is decided: only this screen's conversation is being read.
  ImSessionManager::instance().setVisibleConversationId(
      conversation ? std::optional<std::string>(conversation->conversationId()) : std::nullopt);
}

void ChatRoomViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  if (auto app = AppDelegate::shared()) app->isChatMessageRead = false;
  auto& manager = ImSessionManager::instance();
  if (conversation && manager.visibleConversationId() == conversation->conversationId()) {
    manager.setVisibleConversationId(std::nullopt);
  }
}

void ChatRoomViewController::sessionBrokenWithStateView(ImSessionStateView& banner) {
  if (sessionStateViewShown_) return;
  sessionStateViewShown_ = true;
  view()->addSubview(banner.shared_from_this());
  view()->bringSubviewToFront(banner);
}

void ChatRoomViewController::sessionFineWithStateView(ImSessionStateView& banner) {
  if (!sessionStateViewShown_) return;
  sessionStateViewShown_ = false;
  banner.removeFromSuperview();
}
