// The bar at the top of a navigation stack (44 points high, under the 20-point status bar): the top screen's
// left item, title or title view, and right item. Custom item views keep their own size, 16 points in from
// the bar's edges and centred vertically. Main thread.
#pragma once

#include <memory>

#include "platform/ui/Appearance.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace ui {

class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;
  static constexpr double kItemMargin = 16;

  explicit NavigationBar(Rect frame = {});
  // Takes the app-wide looks (Appearance) as they are now; a bar made earlier than a change of looks asks
  // for them again, as the phone applies its appearance when a bar goes on screen.
  void applyAppearance();

  // Shows the item's contents; null shows nothing.
  void showItem(const NavigationItem* item);
  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const Color& barTintColor() const { return backgroundColor(); }
  void setBarTintColor(const Color& color) { setBackgroundColor(color); }
  BarStyle barStyle() const { return barStyle_; }
  const ImagePtr& backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(ImagePtr image) { backgroundImage_ = std::move(image); }
  const ImagePtr& shadowImage() const { return shadowImage_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<View> left_;
  std::shared_ptr<View> right_;
  std::shared_ptr<View> titleView_;
  BarStyle barStyle_ = BarStyle::Default;
  ImagePtr backgroundImage_;
  ImagePtr shadowImage_;
};

}  // namespace ui
