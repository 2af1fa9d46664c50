// What a screen shows in the navigation bar while it is on top: a title or a title view, and left and right
// bar items. Changes show at once when the screen is on top. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/BarButtonItem.h"

namespace ui {

class NavigationBar;

class NavigationItem {
 public:
  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> view);
  const std::shared_ptr<BarButtonItem>& leftBarButtonItem() const { return left_; }
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);
  const std::shared_ptr<BarButtonItem>& rightBarButtonItem() const { return right_; }
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides) { hidesBackButton_ = hides; }

 private:
  friend class NavigationController;
  void changed();

  std::string title_;
  std::shared_ptr<View> titleView_;
  std::shared_ptr<BarButtonItem> left_;
  std::shared_ptr<BarButtonItem> right_;
  bool hidesBackButton_ = false;
  std::weak_ptr<NavigationBar> bar_;  // the bar showing the item, while its screen is on top
};

}  // namespace ui
