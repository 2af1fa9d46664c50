// The where drop-down of the merchant lists: a left column with "附近" and the areas of the current city, and a
// right column with the distance options, which apply while "附近" is chosen. Choosing an area reports it at
// once; choosing a distance reports the option. Going back to "附近" reports nothing until a distance is tapped.
// The view is both tables' data source and delegate. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/json/Json.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "views/ForwardedRows.h"

class AreaItemSeletViewDelegate {
 public:
  virtual ~AreaItemSeletViewDelegate() = default;
  // A distance option ("text", "target") when isDistance, otherwise an area ("regionName").
  virtual void didFilterDataWithDistance(const platform::Json& /*entry*/, bool /*isDistance*/) {}
};

class AreaItemSeletView : public ui::View {
 public:
  static constexpr long kLeftTableTag = 101;
  static constexpr long kRightTableTag = 102;
  static constexpr double kRowHeight = 44;
  static constexpr double kColumnWidth = 160;
  static constexpr double kColumnHeight = 310;
  static constexpr const char* kNearby = "附近";
  static constexpr const char* kLeftReuseIdentifier = "Cell";
  static constexpr long kLeftLabelTag = 1;

  // The distance options, then the areas. "附近" is chosen and the last distance option (the lists' default
  // range) is marked.
  AreaItemSeletView(ui::Rect frame, std::vector<platform::Json> distances, std::vector<platform::Json> areas);
  ~AreaItemSeletView() override;

  const std::vector<platform::Json>& datas() const { return datas_; }
  const std::vector<platform::Json>& detailDatas() const { return detailDatas_; }
  // New distance options, with the row to mark (−1 for none; a row the list does not have marks none).
  void setDetailDatas(std::vector<platform::Json> distances, long marked);
  // 0 is "附近", r ≥ 1 is area r − 1.
  long leftSelect() const { return leftSelect_; }
  // −1 when no distance is marked.
  long rightSelect() const { return rightSelect_; }
  const std::shared_ptr<ui::TableView>& leftTableView() const { return leftTableView_; }
  const std::shared_ptr<ui::TableView>& rightTableView() const { return rightTableView_; }
  const ui::Color& titleSelectedColor() const { return titleSelectedColor_; }
  std::shared_ptr<AreaItemSeletViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<AreaItemSeletViewDelegate>& delegate) { delegate_ = delegate; }

 private:
  friend class ForwardedRows<AreaItemSeletView>;

  long numberOfRows(const ui::TableView& tableView) const;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath);
  void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath);

  std::vector<platform::Json> datas_;
  std::vector<platform::Json> detailDatas_;
  long leftSelect_ = 0;
  long rightSelect_ = -1;
  std::shared_ptr<ui::TableView> leftTableView_;
  std::shared_ptr<ui::TableView> rightTableView_;
  ui::Color titleSelectedColor_;
  std::weak_ptr<AreaItemSeletViewDelegate> delegate_;
  // The tables keep their data source and delegate weakly; this object, owned by the view, answers for them.
  std::shared_ptr<ForwardedRows<AreaItemSeletView>> rows_;
};
