/*
 * Builds the two-column where drop-down: row 0 of the left table is "附近" and the areas follow it,
 * while the right table lists the distance options. One forwarding object owned by the view feeds
 * both tables. A tap updates leftSelect_ or rightSelect_, tells the delegate and reloads the
 * affected columns. cellForRow reads those two indices to colour the chosen rows. Both option
 * lists are cut to filter_options::kMaxOptions, in the constructor and again in setDetailDatas.
 */
#include "merchants/AreaItemSeletView.h"

#include <utility>

#include "merchants/FilterOptions.h"
#include "merchants/SelectDistanceCell.h"
#include "platform/ui/Label.h"
#include "views/ColorHexRGB.h"
#include "views/TableViewCellUtils.h"

namespace {

const ui::Color kPlainText = ui::Color::rgb255(51, 51, 51);
const ui::Color kAreaText = ui::Color::rgb255(102, 102, 102);
const ui::Color kAreaBackground = ui::Color::rgb255(242, 242, 242);

// Every column shares the row height and hides separators and the scroll bar. The tag is set, but
// the view tells the two tables apart by pointer.
std::shared_ptr<ui::TableView> column(ui::Rect frame, long tag) {
  auto table = std::make_shared<ui::TableView>(frame, ui::TableViewStyle::Plain);
  table->setTag(tag);
  table->setRowHeight(AreaItemSeletView::kRowHeight);
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table->setShowsVerticalScrollIndicator(false);
  table->setTableFooterView(std::make_shared<ui::View>());
  return table;
}

}  // namespace

AreaItemSeletView::AreaItemSeletView(ui::Rect frame, std::vector<platform::Json> distances,
                                     std::vector<platform::Json> areas)
    : View(frame),
      datas_(std::move(areas)),
      detailDatas_(std::move(distances)),
      titleSelectedColor_(color::colorFromHexRGB("FE6600")),
      rows_(std::make_shared<ForwardedRows<AreaItemSeletView>>(*this)) {
  if (datas_.size() > filter_options::kMaxOptions) datas_.resize(filter_options::kMaxOptions);
  if (detailDatas_.size() > filter_options::kMaxOptions) detailDatas_.resize(filter_options::kMaxOptions);
  leftSelect_ = 0;
  // The last distance option starts marked: with three options this is row 2. With no options it
  // is −1, the same as no mark.
  rightSelect_ = static_cast<long>(detailDatas_.size()) - 1;
  leftTableView_ = column({0, 0, kColumnWidth, kColumnHeight}, kLeftTableTag);
  leftTableView_->setBackgroundColor(ui::Color::rgb255(248, 248, 248));
  rightTableView_ = column({kColumnWidth, 0, kColumnWidth, kColumnHeight}, kRightTableTag);
  for (const auto& table : {leftTableView_, rightTableView_}) {
    table->setDataSource(rows_);
    table->setDelegate(rows_);
    addSubview(table);
  }
}

AreaItemSeletView::~AreaItemSeletView() = default;

void AreaItemSeletView::setDetailDatas(std::vector<platform::Json> distances, long marked) {
  detailDatas_ = std::move(distances);
  if (detailDatas_.size() > filter_options::kMaxOptions) detailDatas_.resize(filter_options::kMaxOptions);
  // A mark outside the list becomes −1, so nothing is marked. With three options, 5 and any
  // negative value both end up as −1.
  rightSelect_ = marked >= 0 && marked < static_cast<long>(detailDatas_.size()) ? marked : -1;
  rightTableView_->reloadData();
}

long AreaItemSeletView::numberOfRows(const ui::TableView& tableView) const {
  // There is one more row than there are areas: row 0 is "附近", so area i sits at row i + 1.
  if (&tableView == leftTableView_.get()) return static_cast<long>(datas_.size()) + 1;
  if (&tableView == rightTableView_.get()) return static_cast<long>(detailDatas_.size());
  return 0;
}

std::shared_ptr<ui::TableViewCell> AreaItemSeletView::cellForRow(ui::TableView& tableView,
                                                                 const ui::IndexPath& indexPath) {
  const long row = indexPath.row;
  if (&tableView == leftTableView_.get()) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kLeftReuseIdentifier);
    std::shared_ptr<ui::Label> label;
    // A reused cell is kept only if it still holds the tagged label. Otherwise a new cell and
    // label are built.
    if (cell) label = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(kLeftLabelTag));
    if (!cell || !label) {
      cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kLeftReuseIdentifier);
      cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
      label = std::make_shared<ui::Label>(ui::Rect(20, 2, 120, 40));
      label->setTag(kLeftLabelTag);
      label->setFont(ui::Font::systemFont(12));
      label->setBackgroundColor(ui::Color::clearColor());
      cell->contentView()->addSubview(label);
    }
    // For row 0 this subtraction wraps to a huge value, but row 0 is answered before the index is
    // used. A row past the areas gets empty text.
    const auto area = static_cast<size_t>(row - 1);
    label->setText(row == 0               ? std::string(kNearby)
                   : area < datas_.size() ? filter_options::text(datas_[area], "regionName")
                                          : std::string());
    // The chosen left row is white with orange-red text. Every other row is grey with darker grey
    // text.
    const bool chosen = row == leftSelect_;
    cell->setBackgroundColor(chosen ? ui::Color::whiteColor() : kAreaBackground);
    cell->contentView()->setBackgroundColor(chosen ? ui::Color::whiteColor() : kAreaBackground);
    label->setTextColor(chosen ? titleSelectedColor_ : kAreaText);
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<SelectDistanceCell>(
      tableView.dequeueReusableCellWithIdentifier(SelectDistanceCell::kReuseIdentifier));
  // A fresh cell is loaded when dequeuing gives nothing or a cell of another type.
  if (!cell) cell = table_view_cell_utils::cellFromNib<SelectDistanceCell>();
  const auto option = static_cast<size_t>(row);
  // A row past the options gets empty text rather than reading outside the list.
  cell->nameLabel()->setText(option < detailDatas_.size() ? filter_options::text(detailDatas_[option], "text") : "");
  // The distances apply only around the device: while an area is chosen none of them is marked.
  const bool marked = leftSelect_ == 0 && row == rightSelect_;
  cell->nameLabel()->setTextColor(marked ? titleSelectedColor_ : kPlainText);
  cell->selectImageView()->setHidden(!marked);
  return cell;
}

void AreaItemSeletView::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // The delegate may close and drop the drop-down while it hears the choice.
  auto keep = weak_from_this().lock();
  tableView.deselectRowAtIndexPath(indexPath, false);
  const long row = indexPath.row;
  if (&tableView == leftTableView_.get()) {
    if (row == 0) {
      // Going back to "附近" only moves the left mark and reports nothing. rightSelect_ is still −1
      // if an area was chosen before, so no distance shows as marked until one is tapped.
      leftSelect_ = 0;
    } else {
      // A tap on the area already chosen, or on a row past the list, does nothing: there is no
      // report and no reload.
      if (row == leftSelect_ || row > static_cast<long>(datas_.size())) return;
      leftSelect_ = row;
      // Choosing an area clears the distance mark, so a later return to "附近" starts with no
      // distance marked.
      rightSelect_ = -1;
      if (auto d = delegate()) d->didFilterDataWithDistance(datas_[static_cast<size_t>(row - 1)], false);
    }
    // Both columns reload because the right column's marks depend on leftSelect_ as well as
    // rightSelect_.
    leftTableView_->reloadData();
    rightTableView_->reloadData();
    return;
  }
  if (&tableView != rightTableView_.get()) return;
  // Distances are ignored while an area is chosen. A second tap on the marked distance, or a row
  // past the options, reports nothing.
  if (leftSelect_ != 0 || row == rightSelect_ || row >= static_cast<long>(detailDatas_.size())) return;
  rightSelect_ = row;
  if (auto d = delegate()) d->didFilterDataWithDistance(detailDatas_[static_cast<size_t>(row)], true);
  // Only the right column reloads, since the left selection has not changed.
  rightTableView_->reloadData();
}
