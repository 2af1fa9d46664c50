/*
 * Builds a two-column chooser over a list of categories. The left table lists the categories, and
 * the right table lists the brandlist of the chosen one, kept in secondSectionArray_. A single set
 * of data-source and delegate methods serves both tables, telling them apart by tag. Choosing a
 * category refills the brands and reloads both columns. Choosing a brand reports its id to a
 * weakly held delegate. The tables need shared_from_this, so building happens in setUp, called
 * from initWithFrame after make_shared.
 */
#include "merchants/ItemSelectView.h"

#include <utility>

#include "merchants/ChainDetailCell.h"
#include "merchants/ChainTapCell.h"
#include "platform/json/Json.h"
#include "platform/ui/Screen.h"

namespace {

// The navigation bar height, subtracted from the screen so the chooser sits below it.
constexpr double kItemSelectNavigationHeight = 64;
const ui::Color kItemSelectGrey = ui::Color::rgb255(248, 248, 248);

// A string id is returned as it is, and an integer through dump (42 becomes "42"). Floats,
// booleans, null, a missing key or a non-object brand all give an empty string.
std::string itemSelectBrandId(const platform::Json& brand) {
  if (!brand.is_object()) return {};
  auto found = brand.find("id");
  if (found == brand.end()) return {};
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number_integer() || found->is_number_unsigned()) return found->dump();
  return {};
}

}  // namespace

// The constructor only sets the frame. The tables are built in setUp, because makeColumn needs
// shared ownership, which only exists after make_shared.
ItemSelectView::ItemSelectView(ui::Rect frame) : View(frame) {}

ItemSelectView::~ItemSelectView() = default;

std::shared_ptr<ItemSelectView> ItemSelectView::initWithFrame(ui::Rect frame, std::vector<NeabyPageModel> categories) {
  auto view = std::make_shared<ItemSelectView>(frame);
  view->setUp(std::move(categories));
  return view;
}

void ItemSelectView::setUp(std::vector<NeabyPageModel> categories) {
  // The chooser always covers the screen under the navigation bar, whatever frame its maker gave.
  const ui::Rect screen = ui::Screen::mainBounds();
  // For example, a 320 × 568 screen gives a height of 504.
  const double height = screen.height() - kItemSelectNavigationHeight;
  setFrame({0, 0, screen.width(), height});
  fisrtSectionArray_ = std::move(categories);
  // leftSelect_ starts at 0, so the first category's brands are ready before the tables first ask
  // for rows.
  takeBrandsOfChosenCategory();

  // The background has a fixed size of 320 × 504, whatever the screen size.
  mainContentBG_ = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 504));
  mainContentBG_->setBackgroundColor(kItemSelectGrey);
  addSubview(mainContentBG_);

  // The left column is 106 wide and the right one starts at 106 with width 214, so together they
  // fill 320.
  leftTableView_ = makeColumn({0, 0, 106, height}, kLeftTableTag);
  leftTableView_->setAccessibilityIdentifier("chain.categories");
  leftTableView_->setBackgroundColor(kItemSelectGrey);
  leftTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  leftTableView_->registerClass(ChainTapCell::kReuseIdentifier, [] { return std::make_shared<ChainTapCell>(); });
  rightTableView_ = makeColumn({106, 0, 214, height}, kRightTableTag);
  rightTableView_->setAccessibilityIdentifier("chain.brands");
  rightTableView_->registerClass(ChainDetailCell::kReuseIdentifier, [] { return std::make_shared<ChainDetailCell>(); });
  mainContentBG_->addSubview(leftTableView_);
  mainContentBG_->addSubview(rightTableView_);
}

std::shared_ptr<ui::TableView> ItemSelectView::makeColumn(ui::Rect frame, long tag) {
  // The cast needs the view to be owned by a shared_ptr; that pointer becomes the table's data
  // source and delegate.
  auto self = std::static_pointer_cast<ItemSelectView>(shared_from_this());
  auto table = std::make_shared<ui::TableView>(frame, ui::TableViewStyle::Plain);
  // Every callback tells the columns apart by this tag, so each table made here must carry one of
  // the two tags.
  table->setTag(tag);
  table->setRowHeight(44);
  table->setShowsVerticalScrollIndicator(false);
  table->setTableFooterView(std::make_shared<ui::View>());
  table->setDataSource(self);
  table->setDelegate(self);
  return table;
}

void ItemSelectView::takeBrandsOfChosenCategory() {
  // The brands are cleared first, so every early return below leaves an empty brand column.
  secondSectionArray_.clear();
  // An out-of-range selection, including an empty category list, gives no brands.
  if (leftSelect_ < 0 || static_cast<size_t>(leftSelect_) >= fisrtSectionArray_.size()) return;
  const platform::JsonAny& brands = fisrtSectionArray_[static_cast<size_t>(leftSelect_)].brandlist;
  if (!brands || !brands->is_array()) return;
  secondSectionArray_.assign(brands->begin(), brands->end());
}

void ItemSelectView::show() { mainContentBG_->setHidden(false); }

void ItemSelectView::tapAction(ui::GestureRecognizer& gesture) {
  // Only the background holding the tables is hidden; the chooser itself stays in place.
  if (!mainContentBG_->isHidden() && gesture.view() != nullptr) mainContentBG_->setHidden(true);
}

void ItemSelectView::showOneTableView() {
  leftTableView_->removeFromSuperview();
  rightTableView_->removeFromSuperview();
  // The replacement keeps kRightTableTag, so the callbacks still treat it as the brand column. The
  // left table stays in leftTableView_ but is no longer on screen.
  rightTableView_ = makeColumn({0, 0, 320, 220}, kRightTableTag);
  rightTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  rightTableView_->registerClass(ChainDetailCell::kReuseIdentifier, [] { return std::make_shared<ChainDetailCell>(); });
  mainContentBG_->addSubview(rightTableView_);
}

long ItemSelectView::numberOfRowsInSection(ui::TableView& tableView, long) {
  // The section is ignored because each table has a single section.
  if (tableView.tag() == kLeftTableTag) return static_cast<long>(fisrtSectionArray_.size());
  return static_cast<long>(secondSectionArray_.size());
}

std::shared_ptr<ui::TableViewCell> ItemSelectView::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
  const auto row = static_cast<size_t>(indexPath.row);
  if (tableView.tag() == kLeftTableTag) {
    auto cell = std::dynamic_pointer_cast<ChainTapCell>(
        tableView.dequeueReusableCellWithIdentifier(ChainTapCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<ChainTapCell>();
    // Both states are set explicitly because reused cells carry the look of their previous row:
    // the chosen row is white with the orange mark, and the others are grey without it.
    const bool chosen = indexPath.row == leftSelect_;
    cell->orangeImage()->setHidden(!chosen);
    cell->contentView()->setBackgroundColor(chosen ? ui::Color::whiteColor() : kItemSelectGrey);
    cell->setBackgroundColor(chosen ? ui::Color::whiteColor() : kItemSelectGrey);
    cell->nameLabel()->setText(row < fisrtSectionArray_.size() ? fisrtSectionArray_[row].text.value_or("") : "");
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<ChainDetailCell>(
      tableView.dequeueReusableCellWithIdentifier(ChainDetailCell::kReuseIdentifier));
  if (!cell) cell = std::make_shared<ChainDetailCell>();
  // An out-of-range row loads an empty Json rather than reading past the vector.
  cell->loadCellData(row < secondSectionArray_.size() ? secondSectionArray_[row] : platform::Json());
  return cell;
}

void ItemSelectView::willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath&) {
  tableView.setSeparatorInset(ui::EdgeInsets{});
  tableView.setLayoutMargins(ui::EdgeInsets{});
  cell.setSeparatorInset(ui::EdgeInsets{});
  cell.setLayoutMargins(ui::EdgeInsets{});
}

void ItemSelectView::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  if (tableView.tag() == kLeftTableTag) {
    // Tapping the row that is already chosen, or an out-of-range row, changes nothing and skips
    // the reloads.
    if (indexPath.row == leftSelect_ || static_cast<size_t>(indexPath.row) >= fisrtSectionArray_.size()) return;
    leftSelect_ = indexPath.row;
    takeBrandsOfChosenCategory();
    // Both tables reload: the left one to move the highlight, the right one to show the new
    // brands.
    leftTableView_->reloadData();
    rightTableView_->reloadData();
    return;
  }
  if (static_cast<size_t>(indexPath.row) >= secondSectionArray_.size()) return;
  rightSelect_ = indexPath.row;
  const std::string brandId = itemSelectBrandId(secondSectionArray_[static_cast<size_t>(indexPath.row)]);
  // The delegate is held weakly; once it is gone, the choice is recorded but not reported.
  if (auto receiver = delegate()) receiver->chainStoresFilterConditions(brandId);
  // The delegate may have pushed a screen; the column is still this view's to redraw.
  rightTableView_->reloadData();
}
