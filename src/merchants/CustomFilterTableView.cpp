#include "merchants/CustomFilterTableView.h"

#include <utility>

#include "core/network/InterfaceManager.h"
#include "core/network/NeabyPageModel.h"
#include "merchants/FilterOptions.h"
#include "views/ColorGenerateImage.h"
#include "views/ColorHexRGB.h"
#include "views/FilterTableViewCell.h"
#include "views/TableViewCellUtils.h"

class CustomFilterTableView::Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  explicit Rows(CustomFilterTableView& owner) : owner_(owner) {}
  long numberOfRowsInSection(ui::TableView&, long) override { return static_cast<long>(owner_.dataArray_.size()); }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override {
    return owner_.cellForRow(tableView, indexPath);
  }
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override {
    owner_.didSelectRow(tableView, indexPath);
  }

 private:
  CustomFilterTableView& owner_;
};

CustomFilterTableView::CustomFilterTableView(ui::Rect frame, std::vector<platform::Json> options)
    : View(frame),
      filterTableView_(std::make_shared<ui::TableView>(ui::Rect({0, 0}, frame.size), ui::TableViewStyle::Plain)),
      rows_(std::make_shared<Rows>(*this)) {
  dataArray_ = std::move(options);
  if (dataArray_.size() > filter_options::kMaxOptions) dataArray_.resize(filter_options::kMaxOptions);
  setBackgroundColor(ui::Color::whiteColor());
  filterTableView_->setBackgroundColor(ui::Color::clearColor());
  filterTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  filterTableView_->setScrollEnabled(true);
  filterTableView_->setRowHeight(kRowHeight);
  filterTableView_->setDataSource(rows_);
  filterTableView_->setDelegate(rows_);
  addSubview(filterTableView_);
}

CustomFilterTableView::~CustomFilterTableView() = default;

void CustomFilterTableView::setDataArray(std::vector<platform::Json> options) {
  dataArray_ = std::move(options);
  if (dataArray_.size() > filter_options::kMaxOptions) dataArray_.resize(filter_options::kMaxOptions);
  if (selectedIndex_ >= static_cast<long>(dataArray_.size())) selectedIndex_ = 0;
  filterTableView_->reloadData();
}

std::shared_ptr<ui::TableViewCell> CustomFilterTableView::cellForRow(ui::TableView& tableView,
                                                                     const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<FilterTableViewCell>(
      tableView.dequeueReusableCellWithIdentifier(FilterTableViewCell::kReuseIdentifier));
  if (!cell) {
    cell = table_view_cell_utils::cellFromNib<FilterTableViewCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  }
  const auto row = static_cast<size_t>(indexPath.row);
  cell->filterTitleLabel()->setText(row < dataArray_.size() ? filter_options::text(dataArray_[row], "text") : "");
  const bool chosen = indexPath.row == selectedIndex_;
  cell->backgroundImageView()->setImage(
      color::convertColorToImage(chosen ? ui::Color::rgb255(248, 248, 248) : ui::Color::whiteColor()));
  cell->filterTitleLabel()->setTextColor(color::colorFromHexRGB(chosen ? "55b700" : "333333"));
  cell->selectImageView()->setHidden(!chosen);
  return cell;
}

void CustomFilterTableView::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // The delegate may close and drop the drop-down while it hears the choice.
  auto keep = weak_from_this().lock();
  tableView.deselectRowAtIndexPath(indexPath, false);
  if (auto d = delegate()) d->didFilterDataWithIndex(indexPath.row);
  if (indexPath.row == selectedIndex_) return;
  selectedIndex_ = indexPath.row;
  tableView.reloadData();
}

void CustomFilterTableView::getDistictData() {
  std::weak_ptr<CustomFilterTableView> weak = std::static_pointer_cast<CustomFilterTableView>(shared_from_this());
  InterfaceManager::getNearbyMessage(platform::Json::object(), 1,
                                     [weak](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
                                       auto view = weak.lock();
                                       auto config = reply.as<NearbyFilterModel>();
                                       if (!view || !success || !config || !config->sorts) return;
                                       view->setDataArray(filter_options::fromJson(*config->sorts));
                                     });
}

void CustomFilterTableView::reloadData() {
  filterTableView_->reloadData();
  auto table = filterTableView_;
  auto self = weak_from_this();
  animate(kAnimation, [self, table] {
    auto view = self.lock();
    if (!view) return;
    const ui::Rect f = view->frame();
    view->setFrame({f.x(), f.y(), f.width(), table->contentSize().height + 1});
  });
}
