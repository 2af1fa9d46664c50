/*
 * Builds and drives a drop-down menu that covers a given view: a table of option rows that opens
 * by growing from zero height to the table's content height. It closes by shrinking back to zero,
 * and only then does the menu leave the covered view. The menu wires itself as its table's data
 * source and delegate before every reload, because that wiring needs a shared pointer to itself. A
 * row tap stores the row as the selection, passes it to the delegate and closes the menu.
 */
#include "views/CustomPopMenu.h"

#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

const char* const kCellIdentifier = "cellIdentifier";

}  // namespace

// With no view to cover, the menu gets an empty frame, and show returns at once because the weak
// superView_ cannot be locked.
CustomPopMenu::CustomPopMenu(const std::shared_ptr<ui::View>& view, std::vector<std::string> items)
    : View(view ? view->bounds() : ui::Rect()),
      menuTableView_(std::make_shared<ui::TableView>(ui::Rect(), ui::TableViewStyle::Plain)),
      itemsArray_(std::move(items)),
      superView_(view) {
  setBackgroundColor(ui::Color::clearColor());
  menuTableView_->setBackgroundColor(ui::Color::clearColor());
  menuTableView_->setShowsHorizontalScrollIndicator(false);
  menuTableView_->setShowsVerticalScrollIndicator(false);
  // The table never scrolls; show sizes it to its full content instead.
  menuTableView_->setScrollEnabled(false);
  menuTableView_->setTableFooterView(std::make_shared<ui::View>());
  addSubview(menuTableView_);
  // A touch that ends on the menu view outside the table closes the menu without a choice.
  auto outside = std::make_shared<ui::TapGestureRecognizer>();
  outside->addTarget([this](ui::GestureRecognizer& r) {
    if (r.view() == this) dismiss();
  });
  addGestureRecognizer(outside);
}

// shared_from_this cannot be used while the constructor runs, so wiring waits until a public
// method runs on a menu already held by a shared pointer; every method that reloads calls this
// first.
void CustomPopMenu::connect() {
  auto self = std::static_pointer_cast<CustomPopMenu>(shared_from_this());
  menuTableView_->setDataSource(self);
  menuTableView_->setDelegate(self);
}

void CustomPopMenu::resetItems(std::vector<std::string> items) {
  itemsArray_ = std::move(items);
  connect();
  menuTableView_->reloadData();
}

void CustomPopMenu::setSelectedIndex(long index) {
  selectedIndex_ = index;
  connect();
  menuTableView_->reloadData();
}

void CustomPopMenu::show() {
  auto covered = superView();
  if (!covered) return;
  connect();
  covered->addSubview(shared_from_this());
  const double screenWidth = ui::Screen::mainBounds().width();
  // The menu is aligned to the screen's right edge, not the covered view's: on a 320-point screen
  // the table's x is 320 − 120 = 200, at originY_, and it starts 0 high.
  menuTableView_->setFrame({screenWidth - kWidth, originY_, kWidth, 0});
  auto table = menuTableView_;
  // Reloading inside the block makes contentSize reflect the current items, so the animated height
  // equals the rows' total height.
  animate(kAnimationDuration, [table] {
    table->reloadData();
    const ui::Rect f = table->frame();
    table->setFrame({f.x(), f.y(), f.width(), table->contentSize().height});
  });
}

void CustomPopMenu::dismiss() {
  auto self = std::static_pointer_cast<CustomPopMenu>(shared_from_this());
  auto table = menuTableView_;
  animate(
      kAnimationDuration,
      [table] {
        const ui::Rect f = table->frame();
        table->setFrame({f.x(), f.y(), f.width(), 0});
      },
      [self](bool) { self->removeFromSuperview(); });
}

long CustomPopMenu::numberOfRowsInSection(ui::TableView&, long) { return static_cast<long>(itemsArray_.size()); }

std::shared_ptr<ui::TableViewCell> CustomPopMenu::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                        const ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
  cell->setBackgroundColor(ui::Color::blackColor().withAlpha(0.8));
  const auto& label = cell->textLabel();
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setTextColor(ui::Color::whiteColor());
  label->setBackgroundColor(ui::Color::clearColor());
  label->setFont(ui::Font::boldSystemFont(15));
  // Guards the index, so a row count that outruns itemsArray_ cannot read past its end.
  if (indexPath.row >= 0 && indexPath.row < static_cast<long>(itemsArray_.size())) {
    label->setText(itemsArray_[static_cast<size_t>(indexPath.row)]);
  }
  return cell;
}

void CustomPopMenu::willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath&) {
  // Separators run the full width.
  tableView.setSeparatorInset(ui::EdgeInsets{});
  tableView.setLayoutMargins({});
  cell.setSeparatorInset({});
  cell.setLayoutMargins({});
}

void CustomPopMenu::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // Holds the menu while the delegate call and dismiss run, in case the delegate drops its last
  // reference.
  auto keep = shared_from_this();
  tableView.deselectRowAtIndexPath(indexPath, true);
  // The row is stored first, so the delegate receives it through selectedIndex_; the reload inside
  // also redraws the rows.
  setSelectedIndex(indexPath.row);
  if (auto d = delegate()) d->didSelectOptionWithIndex(selectedIndex_);
  dismiss();
}
