/*
 * Builds a full-window pop-up whose card style picks, at construction, a background picture, a
 * size and a fixed set of labels, buttons, pictures and spinner. Parts a style lacks stay null,
 * and later methods check for null before touching them. The card starts just below the bottom
 * edge, and presentTipView slides it to the middle while darkening the backdrop, or back down
 * while clearing it. Styles 0 to 2, 4 and 5 wire their confirm button to dismissPopView, which
 * leaves the window after the slide-out and then tells the owner. Style 6 routes its two buttons
 * to removeUsePopView and dismissUsePopView and is laid out by useVoucherPopViewFrame; style 5 is
 * switched between states by resetPopViewFrame.
 */
#include "views/CustomPopView.h"

#include <chrono>
#include <optional>

#include "platform/runtime/Process.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace {

struct Card {
  ui::Size size;
  const char* picture;  // none for the white card of style 6
};

// The card of each style that has one.
std::optional<Card> cardOf(long style) {
  // Styles 4 and 5 share one card. Style 3 and any unknown value get none, so the constructor
  // stops after the transparent backdrop.
  switch (style) {
    case 0:
      return Card{{240, 160}, "integral_bg"};
    case 1:
      return Card{{240, 298}, "photo_integral_02"};
    case 2:
      return Card{{240, 298}, "photo_integral_01"};
    case 4:
    case 5:
      return Card{{300, 258}, "icon_popview_ground"};
    case 6:
      return Card{{230, 140}, nullptr};
    default:
      return std::nullopt;
  }
}

const ui::Color kGreen = ui::Color::rgb255(85, 183, 0);
const ui::Color kLabelGreen = ui::Color::rgb255(86, 183, 0);
const ui::Color kOrange = ui::Color::rgb255(244, 153, 0);
const ui::Color kGrey = ui::Color::rgb255(82, 82, 82);
const char* const kKnow = "我知道了";

}  // namespace

CustomPopView::CustomPopView(ui::Rect frame, long style) : View(frame) {
  setBackgroundColor(ui::Color::blackColor().withAlpha(0));
  auto card = cardOf(style);
  // Without a card, containerView_ stays null, and presentTipView then only animates the dimming.
  if (!card) return;
  const double W = frame.width();
  const double H = frame.height();
  const double w = card->size.width;
  // The card is centred horizontally with its top on the bottom edge (y = H), out of sight until
  // presentTipView slides it up; a 240-wide card in a 320-wide window sits at x = 40.
  containerView_ = std::make_shared<ui::View>(ui::Rect((W - w) / 2, H, w, card->size.height));
  bgImageView_ = std::make_shared<ui::ImageView>(containerView_->bounds());
  if (card->picture != nullptr) {
    bgImageView_->setImage(ui::Image::named(card->picture));
  } else {
    bgImageView_->setBackgroundColor(ui::Color::whiteColor());
  }
  bgImageView_->setCornerRadius(5);
  bgImageView_->setClipsToBounds(true);
  containerView_->addSubview(bgImageView_);

  switch (style) {
    case 0:
      // Positions here are in the card's own coordinates, so w - 20 leaves a 10-point margin on
      // each side.
      titleLabel_ = addLabel({10, 25, w - 20, 22}, 16, kGrey, {});
      messageLabel_ = addLabel({10, 57, w - 20, 22}, 24, kOrange, {});
      confirmButton_ =
          addButton(*containerView_, {(w - 100) / 2, 105, 100, 30}, 14, ui::Color::whiteColor(), kKnow, "button_know");
      break;
    case 1:
      messageLabel_ = addLabel({10, 200, w - 20, 22}, 16, kOrange, {});
      confirmButton_ =
          addButton(*containerView_, {(w - 100) / 2, 245, 100, 30}, 14, ui::Color::whiteColor(), kKnow, "button_know");
      break;
    case 2:
      titleLabel_ = addLabel({10, 190, w - 20, 22}, 14, kGrey, {});
      messageLabel_ = addLabel({10, 215, w - 20, 22}, 16, kOrange, {});
      confirmButton_ =
          addButton(*containerView_, {(w - 100) / 2, 245, 100, 30}, 14, ui::Color::whiteColor(), kKnow, "button_know");
      break;
    case 4: {
      tipImageView_ = std::make_shared<ui::ImageView>(ui::Rect((W - 170) / 2, 0, 170, 160));
      tipImageView_->setImage(ui::Image::named("icon_popview_merchants"));
      tipImageView_->setClipsToBounds(true);
      containerView_->addSubview(tipImageView_);
      const ui::Rect picture = tipImageView_->frame();
      titleLabel_ = addLabel({picture.x(), picture.maxY(), 170, 16}, 15, kGreen, "正在招商中...");
      messageLabel_ = addLabel({10, titleLabel_->frame().maxY(), 280, 15}, 14, kLabelGreen,
                               "招商热线：" + platform::Settings::shared().value("MERCHANT_HOTLINE"));
      confirmButton_ =
          addButton(*containerView_, {10, 206, 280, 44}, 14, ui::Color::whiteColor(), kKnow, "icon_popview_save");
      break;
    }
    case 5: {
      tipImageView_ = std::make_shared<ui::ImageView>(ui::Rect((W - 190) / 2, 0, 190, 170));
      tipImageView_->setImage(ui::Image::named("icon_vouher_loading"));
      tipImageView_->setClipsToBounds(true);
      containerView_->addSubview(tipImageView_);
      addSpinner({140, tipImageView_->frame().maxY() - 10}, ui::ActivityIndicatorStyle::Gray,
                 ui::Color::rgb255(8, 185, 0));
      titleLabel_ = addLabel({10, 190, 280, 16}, 15, kLabelGreen, "已成功提交代金券");
      messageLabel_ = addLabel({10, titleLabel_->frame().maxY() + 8, 280, 15}, 14, kLabelGreen, "请等待商家确认");
      confirmButton_ =
          addButton(*containerView_, {10, 206, 280, 44}, 14, ui::Color::whiteColor(), kKnow, "icon_popview_save");
      // Hidden while the submission waits; resetPopViewFrame shows it on success or failure.
      confirmButton_->setHidden(true);
      break;
    }
    case 6: {
      addSpinner({107, 80}, ui::ActivityIndicatorStyle::Gray, ui::Color::grayColor());
      titleLabel_ = addLabel({10, 38, 210, 20}, 16, ui::Color::blackColor(), {});
      buttonBackView_ = std::make_shared<ui::View>(ui::Rect(0, 96, 230, 44));
      containerView_->addSubview(buttonBackView_);
      lineTop_ = std::make_shared<ui::View>(ui::Rect(0, 0, 230, 0.5));
      lineTop_->setBackgroundColor(kGreen);
      buttonBackView_->addSubview(lineTop_);
      lineMiddle_ = std::make_shared<ui::View>(ui::Rect(115, 0, 0.5, 44));
      lineMiddle_->setBackgroundColor(kGreen);
      buttonBackView_->addSubview(lineMiddle_);
      // Both buttons start with an empty frame and stay zero-sized until useVoucherPopViewFrame
      // places them, so the owner calls it before showing the dialog.
      cancelButton_ = addButton(*buttonBackView_, {}, 16, kGreen, "取消", nullptr);
      confirmButton_ = addButton(*buttonBackView_, {}, 16, kGreen, "确定", nullptr);
      // Wired here because the generic wiring below skips style 6.
      cancelButton_->addTarget(this, &CustomPopView::removeUsePopView, ui::ControlEvents::TouchUpInside);
      confirmButton_->addTarget(this, &CustomPopView::dismissUsePopView, ui::ControlEvents::TouchUpInside);
      break;
    }
    default:
      break;
  }
  // The confirm button of every carded style except 6 closes with the slide-out, the delayed
  // removal and the owner notice.
  if (confirmButton_ && style != 6) {
    confirmButton_->addTarget(this, &CustomPopView::dismissPopView, ui::ControlEvents::TouchUpInside);
  }
  containerView_->setBackgroundColor(ui::Color::clearColor());
  addSubview(containerView_);
}

CustomPopView::CustomPopView(ui::Rect frame, long style, const std::string& title, const std::string& message)
    : CustomPopView(frame, style) {
  setupTitle(title, message);
}

// Every label goes on the card, centred, in a system font of the given size; an empty text leaves
// it blank for setupTitle to fill.
std::shared_ptr<ui::Label> CustomPopView::addLabel(ui::Rect frame, double fontSize, const ui::Color& color,
                                                   const std::string& text) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setBackgroundColor(ui::Color::clearColor());
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setFont(ui::Font::systemFont(fontSize));
  label->setTextColor(color);
  label->setText(text);
  containerView_->addSubview(label);
  return label;
}

// The parent is a parameter because style 6 puts its buttons on the button row rather than on the
// card.
std::shared_ptr<ui::Button> CustomPopView::addButton(ui::View& parent, ui::Rect frame, double fontSize,
                                                     const ui::Color& color, const std::string& title,
                                                     const char* background) {
  auto button = std::make_shared<ui::Button>(frame, ui::ButtonType::Custom);
  button->titleLabel()->setFont(ui::Font::systemFont(fontSize));
  button->setTitle(title, ui::ControlState::Normal);
  button->setTitleColor(color, ui::ControlState::Normal);
  if (background != nullptr) button->setBackgroundImage(ui::Image::named(background), ui::ControlState::Normal);
  parent.addSubview(button);
  return button;
}

void CustomPopView::addSpinner(ui::Point origin, ui::ActivityIndicatorStyle style, const ui::Color& color) {
  activityIndicator_ = std::make_shared<ui::ActivityIndicator>(style);
  // Keeps the indicator's own size and moves only its origin.
  activityIndicator_->setFrame({origin, activityIndicator_->frame().size});
  activityIndicator_->setColor(color);
  // Shown and hidden by the states, whether it turns or not.
  activityIndicator_->setHidesWhenStopped(false);
  // Copies the pop-up's backdrop as it is now, which the constructor has set to fully transparent
  // black.
  activityIndicator_->setBackgroundColor(backgroundColor());
  containerView_->addSubview(activityIndicator_);
}

void CustomPopView::setupTitle(const std::string& title, const std::string& message) {
  if (titleLabel_) titleLabel_->setText(title);
  if (messageLabel_) messageLabel_->setText(message);
}

void CustomPopView::presentTipView(bool show) {
  // Captured so the pop-up outlives the animation.
  auto self = std::static_pointer_cast<CustomPopView>(shared_from_this());
  const double H = bounds().height();
  // BeginFromCurrentState lets a hide started during a show reverse from wherever the card is.
  // When shown, the card's top is at (H − h) / 2, so a 160-high card in a 568-high window stops at
  // y = 204. When hidden, it returns to y = H and the dimming goes back to alpha 0.
  animate(kAnimationDuration, 0, ui::AnimationOptions::BeginFromCurrentState, [self, show, H] {
    self->setBackgroundColor(ui::Color::blackColor().withAlpha(show ? 0.5 : 0));
    if (auto card = self->containerView_) {
      const ui::Rect f = card->frame();
      card->setFrame({f.x(), show ? (H - f.height()) / 2 : H, f.width(), f.height()});
    }
  });
}

void CustomPopView::tellOwner() {
  auto owner = owner_.lock();
  // The owner is held as a view controller; it is told only if it is still alive and also derives
  // from CustomPopViewOwner.
  if (auto* told = dynamic_cast<CustomPopViewOwner*>(owner.get())) told->popViewDimissAnimated();
}

void CustomPopView::dismissPopView() {
  presentTipView(false);
  auto self = std::static_pointer_cast<CustomPopView>(shared_from_this());
  // The delay equals the slide duration, so removal follows the end of the slide-out; the captured
  // pointer keeps the pop-up alive until then.
  auto delay = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(kAnimationDuration));
  platform::Process::current().mainLoop().postAfter(delay, [self] { self->removeTipView(); });
}

void CustomPopView::removeTipView() {
  // Removing the view can drop the window's reference to it, so this holds the pop-up until the
  // method returns.
  auto keep = weak_from_this().lock();
  removeFromSuperview();
  tellOwner();
}

void CustomPopView::removeUsePopView() {
  auto keep = weak_from_this().lock();
  // The slide starts, but the view leaves the window in the same call, and the owner is not told.
  presentTipView(false);
  removeFromSuperview();
}

void CustomPopView::dismissUsePopView() {
  auto keep = weak_from_this().lock();
  // Only the success state closes the dialog; in the other states it stays, and the owner alone
  // decides what the confirm tap means.
  if (popUseStyle_ == 2) {
    presentTipView(false);
    removeFromSuperview();
  }
  tellOwner();
}

void CustomPopView::useVoucherPopViewFrame(long state) {
  // Every call first resets the dialog to a neutral look: spinner stopped and hidden, every part
  // of the button row shown. Each state then hides only what it does not use, so the states can
  // follow one another in any order. An unknown state keeps only this reset and leaves
  // popUseStyle_ and the title unchanged.
  if (activityIndicator_) {
    activityIndicator_->stopAnimating();
    activityIndicator_->setHidden(true);
  }
  for (const auto& part : {buttonBackView_, lineMiddle_, std::shared_ptr<ui::View>(cancelButton_),
                           std::shared_ptr<ui::View>(confirmButton_)}) {
    if (part) part->setHidden(false);
  }
  auto setTitle = [this](const std::string& text) {
    if (titleLabel_) titleLabel_->setText(text);
  };
  auto place = [](const std::shared_ptr<ui::Button>& button, ui::Rect frame, const std::string& title) {
    if (!button) return;
    button->setFrame(frame);
    button->setTitle(title, ui::ControlState::Normal);
  };
  switch (state) {
    case 0:
      popUseStyle_ = 0;
      setTitle("请确认，使用本代金券");
      // The two halves of the 230-point row meet at x = 115, where lineMiddle_ divides them.
      place(cancelButton_, {0, 0, 115, 44}, "取消");
      place(confirmButton_, {115, 0, 115, 44}, "确定");
      break;
    case 1:
      popUseStyle_ = 1;
      setTitle("代金券提交中...");
      if (activityIndicator_) {
        activityIndicator_->setHidden(false);
        activityIndicator_->startAnimating();
      }
      // The whole button row goes, so a submitting dialog offers no button at all.
      if (buttonBackView_) buttonBackView_->setHidden(true);
      break;
    case 2:
      popUseStyle_ = 2;
      setTitle("已成功！");
      if (lineMiddle_) lineMiddle_->setHidden(true);
      if (cancelButton_) cancelButton_->setHidden(true);
      // The one remaining button spans the full row; the failure state does the same with the
      // cancel button.
      place(confirmButton_, {0, 0, 230, 44}, kKnow);
      break;
    case 3:
      popUseStyle_ = 3;
      setTitle("请求失败，请重新操作");
      if (lineMiddle_) lineMiddle_->setHidden(true);
      if (confirmButton_) confirmButton_->setHidden(true);
      place(cancelButton_, {0, 0, 230, 44}, kKnow);
      break;
    default:
      break;
  }
}

void CustomPopView::resetPopViewFrame(long state) {
  struct Look {
    const char* picture;
    double titleY;
    const char* title;
  };
  // States 1 and 2 pick their own picture and title. Any other value, 0 included, restores the
  // waiting look of construction, with the title at y = 190.
  const Look look = state == 1   ? Look{"icon_vouher_sucess", 178, "代金券已经成功被提交..."}
                    : state == 2 ? Look{"icon_vouher_fail", 178, "提交失败，请稍后重试..."}
                                 : Look{"icon_vouher_loading", 190, "已成功提交代金券"};
  // Waiting shows the message and the spinner and hides the button; success and failure do the
  // opposite and also stop the spinner.
  const bool waiting = state != 1 && state != 2;
  if (tipImageView_) tipImageView_->setImage(ui::Image::named(look.picture));
  if (titleLabel_) {
    titleLabel_->setFrame({10, look.titleY, 280, 16});
    titleLabel_->setText(look.title);
  }
  if (messageLabel_) messageLabel_->setHidden(!waiting);
  if (confirmButton_) confirmButton_->setHidden(waiting);
  if (activityIndicator_) {
    if (!waiting) activityIndicator_->stopAnimating();
    activityIndicator_->setHidden(!waiting);
  }
}
