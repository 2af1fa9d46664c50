// The app's own modal card: a full-window view that dims what lies beneath it and slides a card of a fixed
// style up from the bottom edge to the middle. Styles: 0 a points notice (title and large message), 1 and 2
// picture notices, 3 nothing but the dimming, 4 the merchant-recruitment notice, 5 the submitted-voucher
// notice, 6 the two-button voucher-use dialog; any other value is style 3. Styles 0 to 5 close on their
// "我知道了" button and tell their owner only once they have left the window, 0.4 s later; the owner is told by
// popViewDimissAnimated when it answers to it (CustomPopViewOwner). Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {
class ViewController;
}

// An owner that wants to hear that its pop-up has closed.
class CustomPopViewOwner {
 public:
  virtual ~CustomPopViewOwner() = default;
  virtual void popViewDimissAnimated() = 0;
};

class CustomPopView : public ui::View {
 public:
  static constexpr double kAnimationDuration = 0.4;

  // Owners pass the app window's bounds.
  CustomPopView(ui::Rect frame, long style);
  explicit CustomPopView(ui::Rect frame = {}) : CustomPopView(frame, 0) {}
  CustomPopView(ui::Rect frame, long style, const std::string& title, const std::string& message);

  // Sets the title where the style has a title label and the message where it has a message label.
  void setupTitle(const std::string& title, const std::string& message);
  // Shows (or hides) the card with the dimming in one 0.4 s animation. The owner adds the pop-up to the window
  // first.
  void presentTipView(bool show);
  // "我知道了" of styles 0 to 5: slides out, leaves the window 0.4 s later and tells the owner.
  void dismissPopView();
  // Leaves the window and tells the owner.
  void removeTipView();
  // "取消" of style 6: closes at once without telling the owner.
  void removeUsePopView();
  // "确定" of style 6: closes at once in state 2; tells the owner in every state.
  void dismissUsePopView();
  // Style 6: puts the dialog in a voucher-use state (0 confirm, 1 submitting, 2 success, 3 failure).
  void useVoucherPopViewFrame(long state);
  // Style 5: puts the notice in a submission state (0 waiting, 1 success, 2 failure).
  void resetPopViewFrame(long state);

  // Not the style: it starts at 0 whatever the style, and nothing reads it (the style is fixed at creation).
  long popStyle() const { return popStyle_; }
  void setPopStyle(long style) { popStyle_ = style; }
  long popUseStyle() const { return popUseStyle_; }

  // The owner, not kept alive.
  void setSuperViewController(const std::shared_ptr<ui::ViewController>& owner) { owner_ = owner; }

  // Parts; null where the style has none.
  const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
  const std::shared_ptr<ui::View>& buttonBackView() const { return buttonBackView_; }
  const std::shared_ptr<ui::View>& lineTop() const { return lineTop_; }
  const std::shared_ptr<ui::View>& lineMiddle() const { return lineMiddle_; }
  const std::shared_ptr<ui::ImageView>& bgImageView() const { return bgImageView_; }
  const std::shared_ptr<ui::ImageView>& tipImageView() const { return tipImageView_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }
  const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }
  const std::shared_ptr<ui::Button>& confirmButton() const { return confirmButton_; }
  const std::shared_ptr<ui::ActivityIndicator>& activityIndicator() const { return activityIndicator_; }

 private:
  std::shared_ptr<ui::Label> addLabel(ui::Rect frame, double fontSize, const ui::Color& color, const std::string& text);
  std::shared_ptr<ui::Button> addButton(ui::View& parent, ui::Rect frame, double fontSize, const ui::Color& color,
                                        const std::string& title, const char* background);
  void addSpinner(ui::Point origin, ui::ActivityIndicatorStyle style, const ui::Color& color);
  void tellOwner();

  std::shared_ptr<ui::View> containerView_;
  std::shared_ptr<ui::View> buttonBackView_;
  std::shared_ptr<ui::View> lineTop_;
  std::shared_ptr<ui::View> lineMiddle_;
  std::shared_ptr<ui::ImageView> bgImageView_;
  std::shared_ptr<ui::ImageView> tipImageView_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> messageLabel_;
  std::shared_ptr<ui::Button> cancelButton_;
  std::shared_ptr<ui::Button> confirmButton_;
  std::shared_ptr<ui::ActivityIndicator> activityIndicator_;
  long popStyle_ = 0;
  long popUseStyle_ = 0;
  std::weak_ptr<ui::ViewController> owner_;
};
