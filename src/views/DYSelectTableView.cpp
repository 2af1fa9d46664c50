#include "views/DYSelectTableView.h"

#include "Utils/ColorChange.h"
#include "views/ColorGenerateImage.h"
#include "views/FilterTableViewCell.h"
#include "views/TableViewCellUtils.h"

class DYSelectTableView::Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  explicit Rows(DYSelectTableView& owner) : owner_(owner) {}
  long numberOfRowsInSection(ui::TableView&, long) override { return static_cast<long>(owner_.dataArray_.size()); }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override {
    return owner_.cellForRow(tableView, indexPath);
  }
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override {
    owner_.didSelectRow(tableView, indexPath);
  }

 private:
  DYSelectTableView& owner_;
};

DYSelectTableView::DYSelectTableView(ui::Rect frame, std::vector<std::string> titles)
    : View(frame),
      filterTableView_(std::make_shared<ui::TableView>(ui::Rect({0, 0}, frame.size), ui::TableViewStyle::Plain)),
      titleSelectedColor_(ColorChange::getColor("FE6600")),
      titleNormalColor_(ColorChange::getColor("333333")),
      dataArray_(std::move(titles)),
      rows_(std::make_shared<Rows>(*this)) {
  setBackgroundColor(ui::Color::whiteColor());
  filterTableView_->setBackgroundColor(ui::Color::clearColor());
  filterTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  filterTableView_->setScrollEnabled(true);
  filterTableView_->setRowHeight(kRowHeight);
  filterTableView_->setDataSource(rows_);
  filterTableView_->setDelegate(rows_);
  addSubview(filterTableView_);
}

DYSelectTableView::~DYSelectTableView() = default;

std::shared_ptr<ui::TableViewCell> DYSelectTableView::cellForRow(ui::TableView& tableView,
                                                                 const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<FilterTableViewCell>(
      tableView.dequeueReusableCellWithIdentifier(FilterTableViewCell::kReuseIdentifier));
  if (!cell) {
    cell = table_view_cell_utils::cellFromNib<FilterTableViewCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  }
  const auto row = static_cast<size_t>(indexPath.row);
  cell->filterTitleLabel()->setText(row < dataArray_.size() ? dataArray_[row] : std::string());
  const bool chosen = indexPath.row == selectIndex_;
  cell->backgroundImageView()->setImage(
      color::convertColorToImage(chosen ? ui::Color::rgb255(248, 248, 248) : ui::Color::whiteColor()));
  cell->filterTitleLabel()->setTextColor(chosen ? titleSelectedColor_ : titleNormalColor_);
  cell->selectImageView()->setHidden(!chosen);
  return cell;
}

void DYSelectTableView::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  auto keep = weak_from_this().lock();
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (auto d = delegate()) d->selectTableView(*this, indexPath);
  if (indexPath.row == selectIndex_) return;
  selectIndex_ = indexPath.row;
  tableView.reloadData();
}

void DYSelectTableView::reloadData() {
  filterTableView_->reloadData();
  auto table = filterTableView_;
  auto self = weak_from_this();
  animate(0.25, [self, table] {
    auto view = self.lock();
    if (!view) return;
    const ui::Rect f = view->frame();
    view->setFrame({f.x(), f.y(), f.width(), table->contentSize().height + 1});
  });
}
