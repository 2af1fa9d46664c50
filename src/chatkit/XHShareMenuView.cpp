/*
 * Lays out the multimedia menu as a paged, horizontally scrolling grid of item cells above a page
 * control. create builds the panel inside a shared_ptr and only then runs setup, which needs
 * shared_from_this to make the panel its scroll view's delegate. reloadData runs each time the
 * panel enters a superview: it drops the old cells, places one cell per entry on the grid for the
 * current device and sizes the pages. A tap reaches the selecting delegate through the index in
 * the button's tag, and the page control follows the scroll offset after each deceleration.
 */
#include "chatkit/XHShareMenuView.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "chatkit/XHShareMenuItemView.h"
#include "platform/device/Device.h"
#include "platform/runtime/Process.h"

// A tablet gets a larger first pair of values, and with no current process the phone grid applies.
XHShareMenuGrid XHShareMenuGrid::current() {
  const auto* process = platform::Process::currentOrNull();
  const bool pad = process && platform::Device::current().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
  if (pad) return {20, 10, 2, 60, 80, 16, 10};
  return {8, 4, 2, 60, 80, 16, 10};
}

std::shared_ptr<XHShareMenuView> XHShareMenuView::create(ui::Rect frame) {
  // The panel is not yet owned by a shared_ptr inside its constructor, so setup, which calls
  // shared_from_this, has to wait until it is owned here.
  std::shared_ptr<XHShareMenuView> panel(new XHShareMenuView(frame));
  panel->setup();
  return panel;
}

void XHShareMenuView::setup() {
  setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
  const ui::Rect box = bounds();
  // Both take the colour the panel has now; the creator colours the panel afterwards and it shows through.
  if (!shareMenuScrollView_.lock()) {
    auto scroll =
        std::make_shared<ui::ScrollView>(ui::Rect(0, 0, box.size.width, box.size.height - kPageControlHeight));
    scroll->setDelegate(std::static_pointer_cast<XHShareMenuView>(shared_from_this()));
    scroll->setBackgroundColor(backgroundColor());
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    scroll->setScrollsToTop(false);
    scroll->setPagingEnabled(true);
    addSubview(scroll);
    shareMenuScrollView_ = scroll;
  }
  if (!shareMenuPageControl_.lock()) {
    const auto scroll = shareMenuScrollView_.lock();
    // The page control sits directly under the scroll view, which was made kPageControlHeight
    // shorter than the panel.
    const double top = scroll->frame().origin.y + scroll->frame().size.height;
    auto pages = std::make_shared<ui::PageControl>(ui::Rect(0, top, box.size.width, kPageControlHeight));
    pages->setBackgroundColor(backgroundColor());
    pages->setHidesForSinglePage(true);
    addSubview(pages);
    shareMenuPageControl_ = pages;
  }
}

ui::Rect XHShareMenuView::getFrameWithPerRowItemCount(long perRowItemCount, long perColumItemCount, double itemWidth,
                                                      double itemHeight, double paddingX, double paddingY, long index,
                                                      long page, double pageWidth) {
  // For example, with 4 per row and 2 rows per page, index 9 on page 1 is column 1 and row 2; row
  // minus page times rows gives 0, so x = (itemWidth + paddingX) + paddingX + pageWidth and y =
  // paddingY.
  const long column = index % perRowItemCount;
  const long row = index / perRowItemCount;
  const double x =
      (itemWidth + paddingX) * static_cast<double>(column) + paddingX + static_cast<double>(page) * pageWidth;
  const double y = (itemHeight + paddingY) * static_cast<double>(row - page * perColumItemCount) + paddingY;
  return {x, y, itemWidth, itemHeight};
}

void XHShareMenuView::reloadData() {
  // An empty list keeps whatever cells and page count are already shown.
  if (shareMenuItems_.empty()) return;
  const auto scroll = shareMenuScrollView_.lock();
  if (!scroll) return;
  while (!scroll->subviews().empty()) scroll->subviews().back()->removeFromSuperview();

  const XHShareMenuGrid grid = XHShareMenuGrid::current();
  const double pageWidth = bounds().size.width;
  // Each button action holds the panel weakly, because the panel owns the cells through its scroll
  // view and a strong hold would keep it alive.
  std::weak_ptr<XHShareMenuView> weakPanel = std::static_pointer_cast<XHShareMenuView>(shared_from_this());
  for (const auto& item : shareMenuItems_) {
    // An entry listed twice takes the place of its first listing, so both of its cells report that index.
    const long index = static_cast<long>(
        std::distance(shareMenuItems_.begin(), std::find(shareMenuItems_.begin(), shareMenuItems_.end(), item)));
    const long page = index / grid.perPage;
    const ui::Rect frame = getFrameWithPerRowItemCount(grid.perRow, grid.rows, grid.itemWidth, grid.itemHeight,
                                                       grid.paddingX, grid.paddingY, index, page, pageWidth);
    auto cell = std::make_shared<XHShareMenuItemView>(frame);
    auto button = cell->shareMenuItemButton();
    // The tag carries the entry's index to shareMenuItemButtonClicked.
    button->setTag(index);
    button->addTarget(ui::ControlEvents::TouchUpInside, [weakPanel](ui::Control& sender) {
      if (auto panel = weakPanel.lock()) panel->shareMenuItemButtonClicked(sender);
    });
    // A null entry still gets a cell, with no icon and an empty title.
    button->setImage(item ? item->normalIconImage : nullptr, ui::ControlState::Normal);
    cell->shareMenuItemTitleLabel()->setText(item ? item->title : std::string());
    scroll->addSubview(cell);
  }

  const long count = static_cast<long>(shareMenuItems_.size());
  // Pages round up: 17 entries at 8 per page give 2 full pages plus 1, so 3.
  const long pages = count / grid.perPage + (count % grid.perPage ? 1 : 0);
  if (auto control = shareMenuPageControl_.lock()) control->setNumberOfPages(pages);
  scroll->setContentSize({pageWidth * static_cast<double>(pages), scroll->bounds().size.height});
}

void XHShareMenuView::shareMenuItemButtonClicked(const ui::View& sender) {
  // Only a delegate that is also an XHShareMenuViewSelecting hears taps.
  auto selecting = std::dynamic_pointer_cast<XHShareMenuViewSelecting>(delegate_.lock());
  if (!selecting) return;
  // Compared unsigned: entries replaced without a reload may leave cells whose tag no longer names an entry.
  const auto index = static_cast<unsigned long>(sender.tag());
  if (index >= shareMenuItems_.size()) return;
  selecting->didSelecteShareMenuItem(shareMenuItems_[index], sender.tag());
}

void XHShareMenuView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
  const double width = scrollView.frame().size.width;
  if (width <= 0) return;
  const double offset = scrollView.contentOffset().x;
  // Rounds to the nearest page: with a width of 320 and an offset of 500, floor((500 − 160) / 320)
  // is 1, and adding 1 gives page 2.
  const auto page = static_cast<long>(std::floor((offset - width / 2) / width)) + 1;
  if (auto control = shareMenuPageControl_.lock()) control->setCurrentPage(page);
}

void XHShareMenuView::didMoveToSuperview() {
  // Rebuilding on each move into a superview fills the grid with the entries set by then; being
  // removed does nothing.
  if (superview()) reloadData();
}
