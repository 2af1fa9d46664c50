// The bar at the top of a navigation stack (44 points high, under the 20-point status bar): the top screen's
// left item, title or title view, and right item. Custom item views keep their own size, 16 points in from
// the bar's edges and centred vertically. A pushed screen without a left item of its own shows the bar's back
// button instead (NavigationBackButton.h). The title stands in the middle of the bar when it fits between the
// items, otherwise as near the middle as the room between them lets it, and is cut only when it is wider than
// that room. A bar attached to the top of the screen reaches up under the status bar with its background, as
// the phone's does from system 7 on, so nothing of the screen shows above it. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Appearance.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBackButton.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace ui {

enum class BarPosition { Top, TopAttached };

class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;
  static constexpr double kItemMargin = 16;
  // Between the back button and the title.
  static constexpr double kTitleGap = 6;

  explicit NavigationBar(Rect frame = {});
  // Takes the app-wide looks (Appearance) as they are now; a bar made earlier than a change of looks asks
  // for them again, as the phone applies its appearance when a bar goes on screen.
  void applyAppearance();

  // Shows the item's contents; null shows nothing. `backItem` is the item of the screen below, for the back
  // button of an item without a left item of its own; null on a stack's first screen.
  void showItem(const NavigationItem* item, const NavigationItem* backItem = nullptr);
  // The item shown has changed: shows it again, with the back button it had.
  void itemChanged(const NavigationItem& item);
  // What a tap on the back button does; the navigation controller pops.
  void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
  // The back button while it shows; null otherwise.
  std::shared_ptr<NavigationBackButton> backButton() const { return back_; }
  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const Color& barTintColor() const { return backgroundColor(); }
  void setBarTintColor(const Color& color) { setBackgroundColor(color); }
  void setBackgroundColor(const Color& color) override;
  BarStyle barStyle() const { return barStyle_; }
  const ImagePtr& backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(ImagePtr image) { backgroundImage_ = std::move(image); }
  const ImagePtr& shadowImage() const { return shadowImage_; }
  // TopAttached: the bar lies right under the status bar and its background fills the status bar's strip.
  BarPosition barPosition() const { return position_; }
  void setBarPosition(BarPosition position);

  void layoutSubviews() override;

 private:
  // The back button's title for a title `titleWidth` wide standing in the middle: the screen below's title,
  // else "返回" (or "Back" outside Chinese), else none.
  std::string backTitleFitting(double titleWidth) const;
  void placeTitle(double leftEdge, double rightEdge);
  void showParts(const NavigationItem* item);

  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<View> left_;
  std::shared_ptr<View> right_;
  std::shared_ptr<View> titleView_;
  std::shared_ptr<NavigationBackButton> back_;
  bool hasBackItem_ = false;
  std::string backItemTitle_;
  std::function<void()> backAction_;
  std::shared_ptr<View> underStatusBar_;  // the background's part above the bar
  BarPosition position_ = BarPosition::Top;
  BarStyle barStyle_ = BarStyle::Default;
  ImagePtr backgroundImage_;
  ImagePtr shadowImage_;
};

}  // namespace ui
