/*
 * Builds the drop-down's table and drives it. The constructor sets up the table with rows_ as its
 * data source and delegate, which forwards row counts, cells and taps back here. cellForRow styles
 * each row from chosenRow_, and didSelectRow reports the tap and moves the choice. reloadData
 * refits the view's height to the rows.
 */
#include "views/SingleChoiceTableView.h"

#include <utility>

#include "views/ColorGenerateImage.h"
#include "views/FilterTableViewCell.h"
#include "views/TableViewCellUtils.h"

SingleChoiceTableView::SingleChoiceTableView(ui::Rect frame, ui::Color titleSelectedColor,
                                             ui::Color titleNormalColor, bool animatedDeselection)
    : View(frame),
      filterTableView_(std::make_shared<ui::TableView>(ui::Rect({0, 0}, frame.size), ui::TableViewStyle::Plain)),
      titleSelectedColor_(std::move(titleSelectedColor)),
      titleNormalColor_(std::move(titleNormalColor)),
      animatedDeselection_(animatedDeselection),
      rows_(std::make_shared<ForwardedRows<SingleChoiceTableView>>(*this)) {
  setBackgroundColor(ui::Color::whiteColor());
  filterTableView_->setBackgroundColor(ui::Color::clearColor());
  filterTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  filterTableView_->setScrollEnabled(true);
  filterTableView_->setRowHeight(kRowHeight);
  filterTableView_->setDataSource(rows_);
  filterTableView_->setDelegate(rows_);
  addSubview(filterTableView_);
}

SingleChoiceTableView::~SingleChoiceTableView() = default;

std::shared_ptr<ui::TableViewCell> SingleChoiceTableView::cellForRow(ui::TableView& tableView,
                                                                     const ui::IndexPath& indexPath) {
  // A dequeued cell of another type casts to null, and then a fresh cell is loaded from its layout
  // resource.
  auto cell = std::dynamic_pointer_cast<FilterTableViewCell>(
      tableView.dequeueReusableCellWithIdentifier(FilterTableViewCell::kReuseIdentifier));
  if (!cell) {
    cell = table_view_cell_utils::cellFromNib<FilterTableViewCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  }
  // A row outside 0 to rowCount() − 1 shows an empty title rather than asking the subclass for it.
  const bool known = indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < rowCount();
  cell->filterTitleLabel()->setText(known ? titleAt(static_cast<size_t>(indexPath.row)) : std::string());
  // Every style property is set on every call, in both directions, because a dequeued cell still
  // looks like the row it showed before.
  const bool chosen = indexPath.row == chosenRow_;
  cell->backgroundImageView()->setImage(
      color::convertColorToImage(chosen ? ui::Color::rgb255(248, 248, 248) : ui::Color::whiteColor()));
  cell->filterTitleLabel()->setTextColor(chosen ? titleSelectedColor_ : titleNormalColor_);
  cell->selectImageView()->setHidden(!chosen);
  return cell;
}

void SingleChoiceTableView::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // The delegate may close and drop the drop-down while it hears the choice.
  auto keep = weak_from_this().lock();
  // If the view is not owned by a shared_ptr, weak_from_this yields null and nothing is held.
  tableView.deselectRowAtIndexPath(indexPath, animatedDeselection_);
  reportRow(indexPath);
  // A tap on the chosen row is still reported but causes no reload.
  if (indexPath.row == chosenRow_) return;
  chosenRow_ = indexPath.row;
  // The full reload restyles all rows, so the previously chosen row loses its grey and its check
  // mark.
  tableView.reloadData();
}

void SingleChoiceTableView::reloadData() {
  filterTableView_->reloadData();
  auto table = filterTableView_;
  auto self = weak_from_this();
  animate(kAnimation, [self, table] {
    auto view = self.lock();
    if (!view) return;
    const ui::Rect f = view->frame();
    // The height becomes the table's content height plus one point, so five 44-point rows give
    // 221. The frame is read when the block runs, and a view dropped before then is not resized.
    view->setFrame({f.x(), f.y(), f.width(), table->contentSize().height + 1});
  });
}
