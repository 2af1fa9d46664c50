// The app-wide toast: a short text on a dark panel above everything on the key window, gone by itself after
// about two and a half seconds. There is only ever one on the key window: a new toast first sends every toast
// still there a removal request. A toast near the bottom stands its distance above the keyboard while the keyboard
// is up, and moves with it as it rises or goes down, as the phone's own messages keep clear of the keys: the
// keyboard is a window of its own, drawn over the key window. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class CustomToastView : public ui::View {
 public:
  // Styles: 0 a pill 100 points above the bottom (the keyboard's top while it is up) that fades out over 2.5 s; 1 a
  // card dropping under the top bar area; 2 a bar growing down from the top; 3 a panel zooming out of the screen's
  // centre; 4 a panel rising from below with a bounce to where style 0 stands. Any other style shows nothing until the next toast takes it away.
  static void toast(const std::string& text);
  static void toast(const std::string& text, long style);
  static void toast(const std::string& text, long style, const ui::Color& color);
  // The view's direct subviews that are toasts, in subview order.
  static std::vector<std::shared_ptr<CustomToastView>> toastForView(const ui::View& view);
  // Sends each of them one removal request; returns how many there were.
  static size_t hideAllToastsForView(const ui::View& view);

  // A toast with the panel colour (black at alpha 0.7 by default), its label built, a 6-point corner radius
  // and clipping on.
  CustomToastView(ui::Rect frame, const ui::Color& bgColor);
  explicit CustomToastView(ui::Rect frame = {});

  const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }
  int32_t queueCount() const { return queueCount_; }
  const ui::Color& bgColor() const { return bgColor_; }
  void setBgColor(const ui::Color& color);
  const std::string& labelText() const { return labelText_; }
  void setLabelText(std::string text) { labelText_ = std::move(text); }

  // Puts the text in the label, fitted to wrap at 300 points, and counts the showing.
  void showToastMessage(const std::string& text);
  void showWithAnimation(long style);
  // Collapses to height 0 at `y` over 0.25 s, then makes a removal request.
  void removeTip(double y);
  // Shrinks to the screen's centre over 0.25 s, then makes a removal request.
  void removeWithScale();
  // The removal request: the toast leaves its superview when it was shown once and not yet removed.
  void removeToastFromSuperview();

 private:
  // Runs `step` after `seconds` on the main loop, keeping the toast alive until then.
  void after(double seconds, std::function<void(CustomToastView&)> step);
  // From now on the toast keeps its distance above the keyboard's top, riding with the keys as they move.
  void followKeyboard();

  // The keyboard's announcements while a toast near the bottom is shown.
  platform::ObserverToken keyboardShows_;
  platform::ObserverToken keyboardHides_;

  std::shared_ptr<ui::Label> textLabel_;
  int32_t queueCount_ = 0;
  ui::Color bgColor_;
  std::string labelText_;
};
