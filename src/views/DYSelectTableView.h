// The single-choice list that the filter screens drop down under their filter bar: one 44-point row per title,
// the chosen one marked. A tap reports the row to the delegate and marks it. The view is its table's data
// source and delegate. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

class DYSelectTableView;

class DYSelectTableViewDelegate {
 public:
  virtual ~DYSelectTableViewDelegate() = default;
  virtual void selectTableView(DYSelectTableView& view, const ui::IndexPath& didSelectIndex) = 0;
};

class DYSelectTableView : public ui::View {
 public:
  static constexpr double kRowHeight = 44;

  DYSelectTableView(ui::Rect frame, std::vector<std::string> titles);
  ~DYSelectTableView() override;

  const std::shared_ptr<ui::TableView>& filterTableView() const { return filterTableView_; }
  // The chosen row; 0 at the start.
  long selectIndex() const { return selectIndex_; }
  const ui::Color& titleSelectedColor() const { return titleSelectedColor_; }
  const ui::Color& titleNormalColor() const { return titleNormalColor_; }
  const std::vector<std::string>& dataArray() const { return dataArray_; }
  void setDataArray(std::vector<std::string> titles) { dataArray_ = std::move(titles); }
  std::shared_ptr<DYSelectTableViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<DYSelectTableViewDelegate>& delegate) { delegate_ = delegate; }

  // Reloads the rows, then fits the view's height to them in a 0.25 s animation.
  void reloadData();

 private:
  class Rows;

  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath);
  void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath);

  std::shared_ptr<ui::TableView> filterTableView_;
  long selectIndex_ = 0;
  ui::Color titleSelectedColor_;
  ui::Color titleNormalColor_;
  std::vector<std::string> dataArray_;
  std::weak_ptr<DYSelectTableViewDelegate> delegate_;
  // The table keeps its data source and delegate weakly; this object, owned by the view, answers for it.
  std::shared_ptr<Rows> rows_;
};
