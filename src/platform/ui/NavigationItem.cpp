/*
 * The title, title view and bar-item setters store the new value and then call changed().
 * changed() passes the item to the itemChanged of the bar recorded in bar_, if that bar still
 * exists.
 */
#include "platform/ui/NavigationItem.h"

#include "platform/ui/NavigationBar.h"

namespace ui {

void NavigationItem::setTitle(std::string title) {
  title_ = std::move(title);
  changed();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
  titleView_ = std::move(view);
  changed();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  left_ = std::move(item);
  changed();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  right_ = std::move(item);
  changed();
}

void NavigationItem::changed() {
  // The lock fails when bar_ was never set or the bar is gone. In that case the new value is only
  // stored.
  if (auto bar = bar_.lock()) bar->itemChanged(*this);
}

}  // namespace ui
