// The sort drop-down of the merchant lists: one 44-point row per sort option, the chosen one marked in green. A
// tap reports the row's index to the delegate, the chosen row again too, and marks it. The view is its table's
// data source and delegate. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/json/Json.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

class CustomFilterTableDelegate {
 public:
  virtual ~CustomFilterTableDelegate() = default;
  virtual void didFilterDataWithIndex(long /*index*/) {}
};

class CustomFilterTableView : public ui::View {
 public:
  static constexpr double kRowHeight = 44;
  static constexpr double kAnimation = 0.25;  // seconds

  CustomFilterTableView(ui::Rect frame, std::vector<platform::Json> options);
  ~CustomFilterTableView() override;

  // Sends the filter configuration request itself and, on success, shows its sort options; a failure changes
  // nothing. The merchant lists fill the view from their own configuration reply instead.
  void getDistictData();
  // Reloads the rows, then fits the view's height to them in a kAnimation animation.
  void reloadData();

  long selectedIndex() const { return selectedIndex_; }
  const std::shared_ptr<ui::TableView>& filterTableView() const { return filterTableView_; }
  const std::vector<platform::Json>& dataArray() const { return dataArray_; }
  // The option of the row; null for an index the rows do not have.
  const platform::Json* optionAt(long index) const {
    return index >= 0 && index < static_cast<long>(dataArray_.size()) ? &dataArray_[static_cast<size_t>(index)]
                                                                      : nullptr;
  }
  // New options for the rows; the chosen row stays chosen while the list still has it, else the first is.
  void setDataArray(std::vector<platform::Json> options);
  std::shared_ptr<CustomFilterTableDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<CustomFilterTableDelegate>& delegate) { delegate_ = delegate; }

 private:
  class Rows;

  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath);
  void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath);

  long selectedIndex_ = 0;
  std::shared_ptr<ui::TableView> filterTableView_;
  std::vector<platform::Json> dataArray_;
  std::weak_ptr<CustomFilterTableDelegate> delegate_;
  // The table keeps its data source and delegate weakly; this object, owned by the view, answers for it.
  std::shared_ptr<Rows> rows_;
};
