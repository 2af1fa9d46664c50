// The multimedia menu's paged grid: where each cell stands for any number of entries on either idiom, what a
// tap reports, and when the grid is rebuilt.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chatkit/XHShareMenuItemView.h"
#include "chatkit/XHShareMenuView.h"
#include "platform/device/Device.h"
#include "support/UiTest.h"

namespace {

// One selection the menu reported: the entry and the position it gave.
struct Selection {
  std::shared_ptr<XHShareMenuItem> item;
  long index;
};

// Also adopts the selection protocol, so the menu calls its optional method; the calls are kept in
// arrival order.
struct SelectingDelegate : XHShareMenuViewDelegate, XHShareMenuViewSelecting {
  std::vector<Selection> selections;
  void didSelecteShareMenuItem(const XHShareMenuItemPtr& item, long index) override {
    selections.push_back({item, index});
  }
};

// Adopts the protocol but does not answer to its optional method.
struct SilentDelegate : XHShareMenuViewDelegate {};

// Distinct entries with a null icon, titled "entry 0", "entry 1" and so on, so both a title and an
// identity tell the index.
std::vector<XHShareMenuItemPtr> entries(int count) {
  std::vector<XHShareMenuItemPtr> items;
  for (int i = 0; i < count; ++i)
    items.push_back(std::make_shared<XHShareMenuItem>(nullptr, "entry " + std::to_string(i)));
  return items;
}

class XHShareMenuViewTest : public velmo_test::UiTest {
 protected:
  // Setting the entries builds no cells, so each test still reloads or puts the menu on screen.
  std::shared_ptr<XHShareMenuView> panel(double width, int count) {
    auto menu = XHShareMenuView::create(ui::Rect(0, 0, width, 216));
    menu->setShareMenuItems(entries(count));
    return menu;
  }

  // The scroll view's subviews in order, each taken as a cell and indexed by entry position.
  static std::vector<std::shared_ptr<XHShareMenuItemView>> cells(const XHShareMenuView& menu) {
    std::vector<std::shared_ptr<XHShareMenuItemView>> found;
    for (const auto& view : menu.shareMenuScrollView()->subviews())
      found.push_back(std::dynamic_pointer_cast<XHShareMenuItemView>(view));
    return found;
  }
};

TEST_F(XHShareMenuViewTest, CellsPagesAndContentFollowTheEntryCountWidthAndIdiom) {
  struct Case {
    platform::UserInterfaceIdiom idiom;
    double width;
    int count;
    long pages;
    std::vector<std::pair<int, ui::Point>> origins;  // entry index → cell origin
  };
  using platform::UserInterfaceIdiom;
  // A phone page is four columns by two rows, at x 16, 92, 168, 244 and y 10, 100. Entry 12 of 17
  // at width 375 falls on page 1 (12 / 8) in slot 4, so row 1, column 0: (16 + 375, 100). A pad
  // fits ten columns at the same 76 step, twenty to a page, whatever the width.
  const std::vector<Case> cases = {
      {UserInterfaceIdiom::Phone, 320, 1, 1, {{0, {16, 10}}}},
      {UserInterfaceIdiom::Phone, 320, 2, 1, {{0, {16, 10}}, {1, {92, 10}}}},
      {UserInterfaceIdiom::Phone, 320, 8, 1, {{3, {244, 10}}, {4, {16, 100}}, {7, {244, 100}}}},
      {UserInterfaceIdiom::Phone, 320, 9, 2, {{8, {16 + 320, 10}}}},
      {UserInterfaceIdiom::Phone, 375, 17, 3, {{12, {16 + 375, 100}}, {15, {244 + 375, 100}}, {16, {16 + 750, 10}}}},
      {UserInterfaceIdiom::Pad, 768, 11, 1, {{9, {16 + 9 * 76, 10}}, {10, {16, 100}}}},
      {UserInterfaceIdiom::Pad, 1024, 21, 2, {{19, {16 + 9 * 76, 100}}, {20, {16 + 1024, 10}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " entries at width " + std::to_string(c.width));
    // Set before the menu is made, so each case lays out under its own idiom.
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) { p.interfaceIdiom = c.idiom; });
    auto menu = panel(c.width, c.count);
    menu->reloadData();
    const auto grid = cells(*menu);
    ASSERT_EQ(grid.size(), static_cast<size_t>(c.count));
    for (const auto& [index, origin] : c.origins) {
      EXPECT_EQ(grid[index]->frame(), ui::Rect(origin, ui::Size{60, 80})) << "entry " << index;
      // The tag is the entry's position, and a tap finds its entry through it.
      EXPECT_EQ(grid[index]->shareMenuItemButton()->tag(), index);
      EXPECT_EQ(grid[index]->shareMenuItemTitleLabel()->text(), "entry " + std::to_string(index));
    }
    EXPECT_EQ(menu->shareMenuPageControl()->numberOfPages(), c.pages);
    // Pages sit one view width apart, e.g. 3 × 375 = 1125 wide; the height is the menu's less the
    // page control's.
    EXPECT_EQ(menu->shareMenuScrollView()->contentSize(),
              (ui::Size{c.width * static_cast<double>(c.pages), 216 - XHShareMenuView::kPageControlHeight}));
  }
}

TEST_F(XHShareMenuViewTest, TheCellIsAnIconAboveItsTitle) {
  XHShareMenuItemView cell(ui::Rect(0, 0, 60, 80));
  // The constructor already built the icon and the title, so this call must add nothing.
  cell.setup();
  ASSERT_EQ(cell.subviews().size(), 2u) << "a second set-up builds nothing twice";
  EXPECT_EQ(cell.shareMenuItemButton()->frame(), ui::Rect(0, 0, 60, 60));
  EXPECT_EQ(cell.shareMenuItemTitleLabel()->frame(), ui::Rect(0, 60, 60, 20));
  EXPECT_EQ(cell.shareMenuItemTitleLabel()->textAlignment(), ui::TextAlignment::Center);
}

TEST_F(XHShareMenuViewTest, ATapReportsTheEntryAndItsPositionOnlyWhileThePositionNamesAnEntry) {
  auto menu = panel(320, 9);
  auto delegate = std::make_shared<SelectingDelegate>();
  menu->setDelegate(delegate);
  window->addSubview(menu);  // being put on screen builds the grid
  ASSERT_EQ(cells(*menu).size(), 9u);
  // Calling the handler directly with the ninth cell, on page two, reports index 8; the tap below
  // goes through the button itself.
  menu->shareMenuItemButtonClicked(*cells(*menu)[8]->shareMenuItemButton());
  EXPECT_ACTS(ui::tap(*cells(*menu)[1]->shareMenuItemButton()));
  ASSERT_EQ(delegate->selections.size(), 2u);
  EXPECT_EQ(delegate->selections[0].index, 8);
  EXPECT_EQ(delegate->selections[0].item, menu->shareMenuItems()[8]);
  EXPECT_EQ(delegate->selections[1].index, 1);

  // Fewer entries without a reload: the ninth cell still stands but names nothing.
  menu->setShareMenuItems(entries(2));
  // Tag 8 now lies past the two entries and -1 lies before them, so neither reports anything.
  menu->shareMenuItemButtonClicked(*cells(*menu)[8]->shareMenuItemButton());
  ui::Button negative;
  negative.setTag(-1);
  menu->shareMenuItemButtonClicked(negative);
  EXPECT_EQ(delegate->selections.size(), 2u);

  auto silent = std::make_shared<SilentDelegate>();
  menu->setDelegate(silent);
  // Without the selection protocol even tag 0 reaches no one, and the former delegate hears
  // nothing.
  menu->shareMenuItemButtonClicked(*cells(*menu)[0]->shareMenuItemButton());
  EXPECT_EQ(delegate->selections.size(), 2u);
}

TEST_F(XHShareMenuViewTest, AnEntryListedTwiceTakesItsFirstPlaceInBothCells) {
  auto items = entries(3);
  // Position 3 repeats entry 1. Its cell takes that entry's first place, (92, 10), and its tap
  // reports 1.
  items.push_back(items[1]);
  auto menu = XHShareMenuView::create(ui::Rect(0, 0, 320, 216));
  menu->setShareMenuItems(items);
  auto delegate = std::make_shared<SelectingDelegate>();
  menu->setDelegate(delegate);
  menu->reloadData();
  const auto grid = cells(*menu);
  ASSERT_EQ(grid.size(), 4u);
  EXPECT_EQ(grid[3]->frame(), grid[1]->frame());
  menu->shareMenuItemButtonClicked(*grid[3]->shareMenuItemButton());
  ASSERT_EQ(delegate->selections.size(), 1u);
  EXPECT_EQ(delegate->selections[0].index, 1);
}

TEST_F(XHShareMenuViewTest, TheGridIsRebuiltOnReloadAndOnJoiningASuperviewButNotOnLeavingIt) {
  auto menu = panel(320, 9);
  window->addSubview(menu);
  ASSERT_EQ(cells(*menu).size(), 9u);

  menu->setShareMenuItems({});
  menu->reloadData();
  EXPECT_EQ(cells(*menu).size(), 9u) << "no entries leave the grid as it was";

  menu->setShareMenuItems(entries(3));
  EXPECT_EQ(cells(*menu).size(), 9u) << "setting entries alone rebuilds nothing";
  menu->removeFromSuperview();
  EXPECT_EQ(cells(*menu).size(), 9u);
  // Joining a superview rebuilds from the current list: three entries, one page, and a page
  // control that hides itself.
  window->addSubview(menu);
  EXPECT_EQ(cells(*menu).size(), 3u);
  EXPECT_EQ(menu->shareMenuPageControl()->numberOfPages(), 1);
  EXPECT_TRUE(menu->shareMenuPageControl()->hidesForSinglePage());
}

TEST_F(XHShareMenuViewTest, ThePageControlFollowsWhereTheScrollingCameToRest) {
  // Twenty phone entries make three pages: 8, 8 and 4.
  auto menu = panel(320, 20);
  menu->reloadData();
  auto scroll = menu->shareMenuScrollView();
  struct Case {
    double offset;
    long page;
  };
  // The page is the offset over 320, rounded to nearest: 159 / 320 ≈ 0.497 gives 0, 160 gives
  // exactly 0.5 and page 1, and 480 gives 1.5 and page 2.
  for (const Case c : {Case{0, 0}, Case{159, 0}, Case{160, 1}, Case{320, 1}, Case{480, 2}, Case{640, 2}}) {
    scroll->setContentOffset({c.offset, 0});
    // The test calls the deceleration callback itself after each offset change.
    menu->scrollViewDidEndDecelerating(*scroll);
    EXPECT_EQ(menu->shareMenuPageControl()->currentPage(), c.page) << "offset " << c.offset;
  }
}

}  // namespace
