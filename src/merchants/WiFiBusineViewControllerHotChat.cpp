// The WiFi-business screen's rolling hot-chat messages: the shown merchant's room's latest messages from the
// server's chat log, rolling upwards one at a time.
#include <chrono>

#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/GetChatLogModel.h"
#include "core/network/InterfaceManager.h"
#include "merchants/WiFiBusineViewController.h"
#include "platform/runtime/Process.h"

void WiFiBusineViewController::getChatLog() {
  const std::optional<std::string> room = businessManager_->grouopID();
  if (!chatRoomKnown_ || room != chatRoom_) {
    // Another room: the previous merchant's messages would otherwise roll under the new merchant's name until
    // the new log arrives, and for good when it never does.
    chatRoomKnown_ = true;
    chatRoom_ = room;
    showChatList({});
  }
  auto weak = weakSelf();
  InterfaceManager::getChatLog(
      room, kChatLogLimit, [weak, room](bool success, std::optional<std::string>, ReplyObject reply) {
        auto self = weak.lock();
        if (!self || !success) return;
        auto log = reply.as<GetChatLogModel>();
        // A log that arrives after the screen moved on to another room is not this room's.
        if (!log || self->chatRoom_ != room) return;
        std::vector<DBMessageModel> messages;
        for (const DBChatLogModel& entry : log->chatLogList) {
          if (messages.size() == static_cast<size_t>(kChatLogLimit)) break;
          messages.push_back(ChatMessageEnvelope::chatLogMessageWithEnvelope(entry.data.value_or("")));
        }
        self->showChatList(std::move(messages));
      });
}

void WiFiBusineViewController::showChatList(std::vector<DBMessageModel> messages) {
  businessManager_->setChatList(std::move(messages));
  showHotChat();
}

void WiFiBusineViewController::showHotChat() {
  messageIndex_ = 0;
  nextRoll_.cancel();
  // A roll still moving ends without touching the views, which start over at rest with the list's first
  // message; otherwise its end would move the new list's views, and a list emptied meanwhile would keep its
  // empty text out of sight.
  ++rollCount_;
  if (!currentMessageView_) return;
  putMessageViewsAtRest();
  bool rolls = false;
  businessManager_->readChatList([&](const std::vector<DBMessageModel>& list) {
    if (list.empty()) {
      currentMessageView_->showText(kNoHotChatText);
      nextMessageView_->showText("");
      return;
    }
    currentMessageView_->showMessage(list[0]);
    if (list.size() == 1) return;
    nextMessageView_->showMessage(list[1]);
    rolls = true;
  });
  if (rolls) rollingMessage();
}

void WiFiBusineViewController::rollingMessage() {
  if (!currentMessageView_) return;
  const uint64_t roll = ++rollCount_;
  auto weak = weakSelf();
  ui::View::animate(
      kRollDuration,
      [this] {
        currentMessageView_->setFrame(
            {0, -HotChatMessageView::kHeight, HotChatMessageView::kWidth, HotChatMessageView::kHeight});
        nextMessageView_->setFrame({0, 0, HotChatMessageView::kWidth, HotChatMessageView::kHeight});
      },
      [weak, roll](bool) {
        if (auto self = weak.lock()) self->rollFinished(roll);
      });
  // Counted from this roll's start, so the rolls keep their beat whatever the animation does.
  nextRoll_ = platform::Process::current().mainLoop().postAfter(
      std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(kRollInterval)), [weak] {
        if (auto self = weak.lock()) self->rollingMessage();
      });
}

void WiFiBusineViewController::rollFinished(uint64_t roll) {
  if (roll != rollCount_) return;
  bool shown = false;
  businessManager_->readChatList([&](const std::vector<DBMessageModel>& list) {
    const auto count = static_cast<int32_t>(list.size());
    ++messageIndex_;
    if (messageIndex_ == count) messageIndex_ = 0;
    const int32_t following = messageIndex_ + 1 == count ? 0 : messageIndex_ + 1;
    if (messageIndex_ >= count || following >= count) return;
    currentMessageView_->showMessage(list[static_cast<size_t>(messageIndex_)]);
    nextMessageView_->showMessage(list[static_cast<size_t>(following)]);
    shown = true;
  });
  if (shown) putMessageViewsAtRest();
}

void WiFiBusineViewController::putMessageViewsAtRest() {
  currentMessageView_->setFrame({0, 0, HotChatMessageView::kWidth, HotChatMessageView::kHeight});
  nextMessageView_->setFrame({0, HotChatMessageView::kHeight, HotChatMessageView::kWidth, HotChatMessageView::kHeight});
}
