/*
 * Shows short messages as toasts on the key window. The static toast call sends a removal request
 * to every toast already there, adds a new one and hands it to showWithAnimation.
 * showWithAnimation sizes the label through showToastMessage, then lays out and animates by style,
 * and schedules the toast's end through after, removeTip or removeWithScale. showToastMessage
 * raises queueCount_ and each removal request lowers it; the toast leaves its superview only on
 * the request that finds it at 1. Styles 0 and 4 also call followKeyboard, whose observers hold
 * the toast weakly.
 */
#include "views/CustomToastView.h"

#include <algorithm>
#include <any>
#include <chrono>
#include <cstdint>

#include "platform/runtime/Process.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

const ui::Color kDefaultPanel = ui::Color::blackColor().withAlpha(0.7);
constexpr double kWrapWidth = 300;
// The height under the top of the screen that styles 1 and 2 stay within or fill.
constexpr double kTopBarArea = 64;
constexpr double kBottomGap = 100;

// Where what the app shows ends at the bottom: the screen's foot, or the keyboard's top while it is up (the keys
// are drawn over the key window, and would hide a toast there).
double shownBottom(double screenHeight) {
  const ui::Keyboard& keyboard = ui::Keyboard::shared();
  // While the keyboard is up, the lower of the screen's foot and the keyboard's top is the bottom.
  return keyboard.isVisible() ? std::min(screenHeight, keyboard.frame().y()) : screenHeight;
}

}  // namespace

CustomToastView::CustomToastView(ui::Rect frame, const ui::Color& bgColor)
    : View(frame), textLabel_(std::make_shared<ui::Label>()) {
  setBgColor(bgColor);
  textLabel_->setTextColor(ui::Color::whiteColor());
  textLabel_->setFont(ui::Font::systemFont(15));
  textLabel_->setTextAlignment(ui::TextAlignment::Center);
  textLabel_->setNumberOfLines(0);
  textLabel_->setBackgroundColor(ui::Color::clearColor());
  addSubview(textLabel_);
  setCornerRadius(6);
  setClipsToBounds(true);
}

CustomToastView::CustomToastView(ui::Rect frame) : CustomToastView(frame, kDefaultPanel) {}

void CustomToastView::setBgColor(const ui::Color& color) {
  bgColor_ = color;
  setBackgroundColor(color);
}

void CustomToastView::toast(const std::string& text) { toast(text, 0); }

void CustomToastView::toast(const std::string& text, long style) { toast(text, style, kDefaultPanel); }

void CustomToastView::toast(const std::string& text, long style, const ui::Color& color) {
  auto window = ui::Application::shared().keyWindow();
  if (!window) return;
  // This runs before the new toast is added, so the new toast never gets one of these removal
  // requests.
  hideAllToastsForView(*window);
  auto toast = std::make_shared<CustomToastView>(ui::Rect(), color);
  window->addSubview(toast);
  toast->setLabelText(text);
  toast->showWithAnimation(style);
}

std::vector<std::shared_ptr<CustomToastView>> CustomToastView::toastForView(const ui::View& view) {
  std::vector<std::shared_ptr<CustomToastView>> toasts;
  for (const auto& child : view.subviews()) {
    // Only direct children are checked, and the cast skips every child that is not a toast.
    if (auto toast = std::dynamic_pointer_cast<CustomToastView>(child)) toasts.push_back(std::move(toast));
  }
  return toasts;
}

size_t CustomToastView::hideAllToastsForView(const ui::View& view) {
  auto toasts = toastForView(view);
  for (auto& toast : toasts) toast->removeToastFromSuperview();
  return toasts.size();
}

void CustomToastView::showToastMessage(const std::string& text) {
  // The frame is reset to 300 points wide before sizeToFit, so that with unlimited lines long text
  // wraps at that width instead of growing wider.
  textLabel_->setFrame({0, 10, kWrapWidth, 10});
  ++queueCount_;
  setAlpha(1);
  textLabel_->setText(text);
  textLabel_->sizeToFit();
}

void CustomToastView::after(double seconds, std::function<void(CustomToastView&)> step) {
  auto self = std::static_pointer_cast<CustomToastView>(shared_from_this());
  // The seconds are cast to the main loop's duration type.
  auto delay = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(seconds));
  // The captured shared pointer keeps the toast alive until the step runs, even after it has left
  // the window.
  platform::Process::current().mainLoop().postAfter(delay, [self, step = std::move(step)] { step(*self); });
}

void CustomToastView::followKeyboard() {
  // A weak pointer, so that the keyboard observers never keep a removed toast alive.
  std::weak_ptr<CustomToastView> weak = std::static_pointer_cast<CustomToastView>(shared_from_this());
  const auto ride = [weak](const platform::Notification& notification) {
    const auto* info = std::any_cast<ui::KeyboardInfo>(&notification.userInfo);
    auto self = weak.lock();
    // Does nothing once the toast is gone, has left its superview, or the notification carries no
    // keyboard info.
    if (!info || !self || !self->superview()) return;
    const double screenHeight = ui::Screen::mainBounds().height();
    const bool rises = notification.name == ui::kKeyboardWillShowNotification;
    const double bottom = rises ? std::min(screenHeight, info->frameEnd.y()) : screenHeight;
    const ui::Rect now = self->frame();
    // Keeps x and size and moves only y. For example, with the screen 800 high, the keyboard top
    // at 500 and H = 40, y = 500 − 100 − 40 = 360.
    const ui::Rect to{now.x(), bottom - kBottomGap - now.height(), now.width(), now.height()};
    // The same curve and time as the keys, begun with them.
    const auto curve = static_cast<ui::AnimationOptions>(static_cast<uint32_t>(info->animationCurve) << 16);
    animate(info->animationDuration, 0, curve | ui::AnimationOptions::AllowUserInteraction,
            [self, to] { self->setFrame(to); });
  };
  platform::NotificationCenter& centre = platform::Process::current().notificationCenter();
  keyboardShows_ = centre.addObserver(ui::kKeyboardWillShowNotification, ride);
  keyboardHides_ = centre.addObserver(ui::kKeyboardWillHideNotification, ride);
}

void CustomToastView::showWithAnimation(long style) {
  showToastMessage(labelText_);
  const ui::Rect screen = ui::Screen::mainBounds();
  const double SW = screen.width();
  const double SH = screen.height();
  const double bottom = shownBottom(SH);
  double w = textLabel_->frame().width();
  double h = textLabel_->frame().height();
  // 10 points of padding on each side: a 120×18 label gives a 140×38 toast.
  const double W = w + 20;
  const double H = h + 20;
  auto self = std::static_pointer_cast<CustomToastView>(shared_from_this());
  const auto interactive = ui::AnimationOptions::AllowUserInteraction;

  switch (style) {
    case 0:
      textLabel_->setFrame({10, 10, w, h});
      // Centred, for example (375 − 140) / 2 = 117.5. A corner radius of half the height then
      // rounds the ends into a pill.
      setFrame({(SW - W) / 2, bottom - kBottomGap - H, W, H});
      setCornerRadius(H / 2);
      followKeyboard();
      animate(
          2.5, 0, interactive, [self] { self->setAlpha(0); }, [self](bool) { self->removeToastFromSuperview(); });
      break;
    case 1: {
      // Style 1 refits the label at 14 points, so h is measured again after the refit.
      textLabel_->setFont(ui::Font::systemFont(14));
      textLabel_->sizeToFit();
      h = textLabel_->frame().height();
      // Starts at height 0 at the top bar's edge, then grows 10 points lower to its full height.
      setFrame({15, kTopBarArea, SW - 30, 0});
      textLabel_->setFrame({10, 10, frame().width() - 20, h});
      animate(
          0.2, 0, interactive,
          [self, SW, h] {
            self->setFrame({15, kTopBarArea + 10, SW - 30, h + 20});
          },
          [self](bool) { self->after(2, [](CustomToastView& t) { t.removeTip(kTopBarArea); }); });
      break;
    }
    case 2:
      setCornerRadius(0);
      setFrame({0, 0, SW, 0});
      // Places the label at the bottom of the 64-point bar, 10 points above its lower edge.
      textLabel_->setFrame({10, kTopBarArea - h - 10, SW - 20, h});
      animate(
          0.25,
          [self, SW] {
            self->setFrame({0, 0, SW, kTopBarArea});
          },
          [self](bool) { self->after(2, [](CustomToastView& t) { t.removeTip(0); }); });
      break;
    case 3:
      textLabel_->setFrame({10, 10, w, h});
      // Starts as a zero-size point at the screen's centre; removeWithScale later shrinks it back
      // there.
      setFrame({SW / 2, SH / 2, 0, 0});
      animate(
          0.25, 0, interactive,
          [self, SW, SH, W, H] {
            self->setFrame({(SW - W) / 2, (SH - H) / 2, W, H});
          },
          [self](bool) { self->after(2, [](CustomToastView& t) { t.removeWithScale(); }); });
      break;
    case 4:
      textLabel_->setFrame({10, 10, w, h});
      // Starts just below the screen and rises to the spot that style 0 uses.
      setFrame({(SW - W) / 2, SH, W, H});
      followKeyboard();
      animate(
          0.25, 0, interactive,
          [self, SW, bottom, W, H] {
            self->setFrame({(SW - W) / 2, bottom - kBottomGap - H, W, H});
          },
          [self](bool) {
            // A bounce of 20 points up and back down over 0.25 s.
            self->addAnimation({"transform.translation.y", {0, -20, 0}, {}, 0.25}, "transform.translation.y");
            // This ending calls removeFromSuperview directly rather than sending a removal
            // request, so queueCount_ stays at 1.
            self->after(2, [](CustomToastView& t) { t.removeFromSuperview(); });
          });
      break;
    default:
      // An unknown style shows the text in the label but gives the toast no size.
      break;
  }
}

void CustomToastView::removeTip(double y) {
  auto self = std::static_pointer_cast<CustomToastView>(shared_from_this());
  animate(
      0.25, 0, ui::AnimationOptions::AllowUserInteraction,
      [self, y] {
        // Keeps x and width and collapses the height to 0 at y.
        self->setFrame({self->frame().x(), y, self->frame().width(), 0});
      },
      [self](bool) { self->removeToastFromSuperview(); });
}

void CustomToastView::removeWithScale() {
  auto self = std::static_pointer_cast<CustomToastView>(shared_from_this());
  const ui::Rect screen = ui::Screen::mainBounds();
  animate(
      0.25, 0, ui::AnimationOptions::AllowUserInteraction,
      [self, screen] {
        self->setFrame({screen.width() / 2, screen.height() / 2, 0, 0});
      },
      [self](bool) { self->removeToastFromSuperview(); });
}

void CustomToastView::removeToastFromSuperview() {
  // Holds a reference so the toast outlives removeFromSuperview, which lets the decrement after it
  // run on a live object.
  auto keep = weak_from_this().lock();
  // After a newer toast's request has removed this one (1 → 0), its own later request finds 0 and
  // only lowers the count further.
  if (queueCount_ == 1) removeFromSuperview();
  --queueCount_;
}
