#pragma once

#include <memory>

#include "core/chat/DBMessageModel.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "views/RoundImageView.h"

// One line of the merchant screen's rolling hot-chat messages: the sender's round avatar and the message's
// text, 260 by 42 points. Main thread.
class HotChatMessageView : public ui::View {
 public:
  static constexpr double kWidth = 260;
  static constexpr double kHeight = 42;
  // Shown for a sender without an avatar of its own, and while one loads.
  static constexpr const char* kPlaceholderAvatar = "img_head_mr2";

  explicit HotChatMessageView(ui::Rect frame = {0, 0, kWidth, kHeight});

  const std::shared_ptr<RoundImageView>& headImageView() const { return headImageView_; }
  const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }

  // The message's text (its body, or the placeholder text a card, photo or voice message was given) and its
  // sender's avatar.
  void showMessage(const DBMessageModel& message);
  // The text alone, without an avatar; an empty text leaves the line blank.
  void showText(const std::string& text);

 private:
  std::shared_ptr<RoundImageView> headImageView_;
  std::shared_ptr<ui::Label> messageLabel_;
};
