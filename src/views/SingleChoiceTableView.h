// What the filter screens' single-choice drop-downs share: a table of 44-point rows on a white ground, each a
// `FilterTableViewCell` showing one title, the chosen row on light grey with its check mark and its title in the
// chosen colour. A tap reports the row, the chosen row again too, and marks it. The view is its table's data
// source and delegate; what the rows show and whom a tap tells is the subclass's. Main thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "views/ForwardedRows.h"

class SingleChoiceTableView : public ui::View {
 public:
  static constexpr double kRowHeight = 44;
  static constexpr double kAnimation = 0.25;  // seconds

  ~SingleChoiceTableView() override;

  const std::shared_ptr<ui::TableView>& filterTableView() const { return filterTableView_; }
  const ui::Color& titleSelectedColor() const { return titleSelectedColor_; }
  const ui::Color& titleNormalColor() const { return titleNormalColor_; }

  // Reloads the rows, then fits the view's height to them in a kAnimation animation.
  void reloadData();

 protected:
  // `animatedDeselection`: whether a tapped row's highlight fades rather than goes at once.
  SingleChoiceTableView(ui::Rect frame, ui::Color titleSelectedColor, ui::Color titleNormalColor,
                        bool animatedDeselection);

  virtual size_t rowCount() const = 0;
  virtual std::string titleAt(size_t row) const = 0;
  // Tells the delegate of the tapped row; it may close and drop the view meanwhile.
  virtual void reportRow(const ui::IndexPath& indexPath) = 0;

  // The chosen row; 0 at the start.
  long chosenRow_ = 0;

 private:
  friend class ForwardedRows<SingleChoiceTableView>;

  long numberOfRows(const ui::TableView&) const { return static_cast<long>(rowCount()); }

  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath);
  void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath);

  std::shared_ptr<ui::TableView> filterTableView_;
  ui::Color titleSelectedColor_;
  ui::Color titleNormalColor_;
  bool animatedDeselection_;
  // The table keeps its data source and delegate weakly; this object, owned by the view, answers for it.
  std::shared_ptr<ForwardedRows<SingleChoiceTableView>> rows_;
};
