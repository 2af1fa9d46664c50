// The small dark menu that drops down from under the navigation bar at the right edge of the screen: one row
// per option, 120 points wide, opening and closing in 0.2 s animations. A tap on a row reports its index (to a
// delegate that answers it) and closes the menu; a tap anywhere else on the covered view closes it without a
// choice. The menu is the data source and delegate of its own table. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

class CustomPopMenuDelegate {
 public:
  virtual ~CustomPopMenuDelegate() = default;
  virtual void didSelectOptionWithIndex(long /*index*/) {}
};

class CustomPopMenu : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  static constexpr double kWidth = 120;
  static constexpr double kAnimationDuration = 0.2;

  // A menu as large as `view`'s bounds, to be shown over it; `view` is not kept alive.
  CustomPopMenu(const std::shared_ptr<ui::View>& view, std::vector<std::string> items);

  double originY() const { return originY_; }
  void setOriginY(double y) { originY_ = y; }
  // Replaces the options and reloads the rows (the height follows at the next show).
  void resetItems(std::vector<std::string> items);
  long selectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(long index);
  // Adds the menu to the covered view and opens it.
  void show();
  // Closes it and takes it off the covered view when the animation has run.
  void dismiss();

  const std::shared_ptr<ui::TableView>& menuTableView() const { return menuTableView_; }
  const std::vector<std::string>& itemsArray() const { return itemsArray_; }
  std::shared_ptr<ui::View> superView() const { return superView_.lock(); }
  std::shared_ptr<CustomPopMenuDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<CustomPopMenuDelegate>& delegate) { delegate_ = delegate; }

  // The table's data source and delegate.
  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  void connect();

  std::shared_ptr<ui::TableView> menuTableView_;
  long selectedIndex_ = -1;
  std::vector<std::string> itemsArray_;
  double originY_ = 0;
  std::weak_ptr<ui::View> superView_;
  std::weak_ptr<CustomPopMenuDelegate> delegate_;
};
