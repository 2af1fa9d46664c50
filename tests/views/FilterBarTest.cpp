/*
 * Checks the filter bar and its drop-down lists through their views, tags and delegate calls in
 * the UI test harness. The fixture puts a bar and three lists in a screen view and wires both to a
 * FilterOwner. The owner opens the list for the tapped tab and writes a chosen row back into that
 * tab's title. Tests tap, advance the app clock to finish 250 ms animations, and read both model
 * and presentation state. The Voucher and Message forms are built on their own, and the last two
 * tests use the list alone.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "Utils/ColorChange.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"
#include "views/ColorHexRGB.h"
#include "views/CustomFilterBar.h"
#include "views/DYSelectTableView.h"
#include "views/FilterTableViewCell.h"

namespace {

using std::chrono::milliseconds;
using ui::Rect;

// Title colour of a tab that is not open: untapped default-form tabs, closed tabs and a Voucher
// tab tapped a second time all read it.
const ui::Color kDarkGrey = ui::Color::rgb255(51, 51, 51);

// A list screen that owns a bar and one drop-down per tab, as the merchant lists do.
struct FilterOwner : CustomFilterBarDelegate, DYSelectTableViewDelegate, std::enable_shared_from_this<FilterOwner> {
  // Held weakly so the owner does not keep the bar alive; the fixture's own pointer does, and each
  // callback locks it assuming it still exists.
  std::weak_ptr<CustomFilterBar> bar;
  // One list per tab, indexed by tab position.
  std::vector<std::shared_ptr<DYSelectTableView>> lists;
  // Each tab index the bar reported when a tab opened; taps that close a tab add nothing, as the
  // third test shows.
  std::vector<long> opened;

  // By the time this runs the bar has taken the tap, so currentIndex is the tapped tab; at()
  // throws if it is -1 or past the lists instead of reading out of range.
  void tabBarButtonClicked() override {
    auto b = bar.lock();
    opened.push_back(b->currentIndex());
    b->setExtendedView(lists.at(static_cast<size_t>(b->currentIndex())));
    b->showExtendedView();
  }
  // The chosen row's text becomes the open tab's title, then the list closes; this is how the
  // second test sees the title change and the arrow become icon_xl2.
  void selectTableView(DYSelectTableView& list, const ui::IndexPath& index) override {
    auto b = bar.lock();
    b->changeTitle(list.dataArray().at(static_cast<size_t>(index.row)));
    b->hideExtendedView();
  }
};

class FilterBarTest : public velmo_test::UiTest {
 protected:
  // The screen view starts 64 points down and is 504 tall, so the mask under the 44-point bar
  // comes out 504 − 44 = 460 tall.
  FilterBarTest() {
    screenView = std::make_shared<ui::View>(Rect(0, 64, 320, 504));
    window->addSubview(screenView);
    bar = std::make_shared<CustomFilterBar>(Rect(0, 0, 320, 44), std::vector<std::string>{"全城", "全部", "距离最近"});
    // The base super view is where the bar places the mask and the extended list, as the
    // subview-order checks in the next tests show.
    bar->setBaseSuperView(screenView);
    bar->setDelegate(owner);
    screenView->addSubview(bar);
    owner->bar = bar;
    for (int i = 0; i < 3; ++i) {
      // Each list starts above the screen view at y = −206, out of sight; opening moves it to y =
      // 44.
      auto list = std::make_shared<DYSelectTableView>(Rect(0, -206, 320, 133),
                                                      std::vector<std::string>{"距离最近", "人气最高", "评价最好"});
      list->setDelegate(owner);
      screenView->addSubview(list);
      owner->lists.push_back(list);
    }
  }
  // Tabs are found by tag: buttons at 10000 + i, arrows at 100000 + i and labels at 1000 + i.
  std::shared_ptr<ui::Button> tab(long i) const {
    return std::dynamic_pointer_cast<ui::Button>(bar->viewWithTag(10000 + i));
  }
  // Gives "none" when no image view carries the tag, so a missing arrow fails a comparison rather
  // than dereferencing null.
  std::string arrow(long i) const {
    auto view = std::dynamic_pointer_cast<ui::ImageView>(bar->viewWithTag(100000 + i));
    return view ? view->visibleImageName() : "none";
  }
  ui::Color titleColor(long i) const {
    return std::dynamic_pointer_cast<ui::Label>(bar->viewWithTag(1000 + i))->textColor();
  }
  // Position of child among the parent's subviews, or the subview count if it is absent, so the +1
  // comparisons fail rather than crash.
  size_t indexIn(const ui::View& parent, const std::shared_ptr<ui::View>& child) const {
    const auto& all = parent.subviews();
    return static_cast<size_t>(std::find(all.begin(), all.end(), child) - all.begin());
  }

  std::shared_ptr<ui::View> screenView;
  std::shared_ptr<CustomFilterBar> bar;
  // Member initialisers run before the constructor body, so setDelegate and the lists can already
  // take the owner there.
  std::shared_ptr<FilterOwner> owner = std::make_shared<FilterOwner>();
};

// Default form: nothing open (index −1), three tabs each a third of 320 wide, the same arrow frame
// for each tab, and a highlighted background image on every button.
TEST_F(FilterBarTest, TheFilterFormHasEqualTabsWithArrowsAndSeparators) {
  // 320 ÷ 3 ≈ 106.67, so tab i starts at 106.67 × i.
  const double w = 320.0 / 3;
  EXPECT_EQ(bar->currentIndex(), -1);
  EXPECT_FALSE(bar->isShow());
  EXPECT_EQ(bar->backgroundColor(), ui::Color::whiteColor());
  EXPECT_EQ(bar->selectedLineView(), nullptr);
  ASSERT_EQ(bar->labelArray().size(), 3u);
  ASSERT_EQ(bar->imageArray().size(), 3u);
  for (long i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto label = bar->labelArray()[static_cast<size_t>(i)];
    EXPECT_EQ(label->tag(), 1000 + i);
    EXPECT_EQ(label->convertRect(label->bounds(), bar.get()), Rect(w * static_cast<double>(i), 0, w, 44));
    EXPECT_EQ(label->textAlignment(), ui::TextAlignment::Center);
    EXPECT_EQ(label->font(), ui::Font::systemFont(14));
    auto image = bar->imageArray()[static_cast<size_t>(i)];
    // The same frame for every tab: x = 106.67 − 16 ≈ 90.67, y = 26, 9 by 9.
    EXPECT_EQ(image->frame(), Rect(w - 16, 26, 9, 9));
    EXPECT_EQ(arrow(i), "icon_zb_jb_2");
    ASSERT_TRUE(tab(i));
    EXPECT_NE(tab(i)->backgroundImageForState(ui::ControlState::Highlighted), nullptr);
  }
  // The bottom line, then a separator before each tab but the first.
  std::vector<Rect> lines;
  // Lines are picked out by their (190, 190, 190) fill, in subview order.
  for (const auto& v : bar->subviews()) {
    if (v->backgroundColor() == ui::Color::rgb255(190, 190, 190)) lines.push_back(v->frame());
  }
  // The 0.5-point bottom line sits at 44 − 0.5 = 43.5; each separator is 20 tall at y = 12,
  // leaving 12 above and below within 44.
  EXPECT_EQ(lines, (std::vector<Rect>{{0, 43.5, 320, 0.5}, {w, 12, 0.5, 20}, {2 * w, 12, 0.5, 20}}));

  // Made without titles: only the bottom line.
  auto empty = std::make_shared<CustomFilterBar>(Rect(0, 0, 320, 44));
  // Without titles there are no tabs and no separators.
  EXPECT_EQ(empty->subviews().size(), 1u);
  EXPECT_TRUE(empty->labelArray().empty());
}

// Tapping tab 1 goes through FilterOwner, which sets and shows list 1. That tab turns orange with
// arrow icon_xl, and the others keep their look.
TEST_F(FilterBarTest, ATapOpensTheTabAndTheChoiceIsWrittenIntoIt) {
  ASSERT_ACTS(ui::tap(*tab(1)));
  EXPECT_EQ(owner->opened, (std::vector<long>{1}));
  EXPECT_TRUE(bar->isShow());
  EXPECT_EQ(arrow(1), "icon_xl");
  EXPECT_EQ(titleColor(1), color::colorWithHexString("fe6600"));
  EXPECT_EQ(titleColor(0), kDarkGrey);
  EXPECT_EQ(arrow(0), "icon_zb_jb_2");

  // The list hangs just below the bar, over the mask.
  auto list = owner->lists[1];
  auto mask = bar->grayView();
  EXPECT_EQ(bar->extendedView(), list);
  // In the screen view the mask, list and bar come one after another, so the bar covers the list
  // as it slides.
  EXPECT_EQ(indexIn(*screenView, list) + 1, indexIn(*screenView, bar));
  EXPECT_EQ(indexIn(*screenView, mask) + 1, indexIn(*screenView, list));
  // The mask spans from the bar's bottom to the screen view's bottom.
  EXPECT_EQ(mask->frame(), Rect(0, 44, 320, 460));
  EXPECT_EQ(mask->backgroundColor(), ui::Color::blackColor().withAlpha(0.7));
  // The model frame moves at once. The presentation frame starts at the old y = −206 and reaches y
  // = 44 after 250 ms, while the mask's presentation alpha goes from 1 to 0.7.
  EXPECT_EQ(list->frame(), Rect(0, 44, 320, 133));
  EXPECT_EQ(list->presentationFrame(), Rect(0, -206, 320, 133));
  EXPECT_EQ(mask->presentationAlpha(), 1);
  app.advance(milliseconds(250));
  EXPECT_EQ(list->presentationFrame(), Rect(0, 44, 320, 133));
  EXPECT_EQ(mask->presentationAlpha(), 0.7);

  // Picking row 2 calls back into FilterOwner, which copies that row's text into the tab and hides
  // the list.
  ASSERT_ACTS(ui::selectRow(*list->filterTableView(), {0, 2}));
  EXPECT_EQ(bar->labelArray()[1]->text(), "评价最好");
  EXPECT_EQ(titleColor(1), kDarkGrey);
  EXPECT_EQ(arrow(1), "icon_xl2");
  EXPECT_FALSE(bar->isShow());
  // 44 − 133 = −89 puts the list's bottom edge on the bar's bottom, hidden behind the bar.
  EXPECT_EQ(list->frame(), Rect(0, 44 - 133, 320, 133)) << "back behind the bar";
  EXPECT_EQ(mask->alpha(), 0);
  EXPECT_EQ(list->superview(), screenView) << "both stay until removeSubviews";
  EXPECT_EQ(mask->superview(), screenView);
  // Choosing a row does not count as opening a tab.
  EXPECT_EQ(owner->opened.size(), 1u);
}

// A second tap on the open tab closes it without a delegate call. A tap on another tab while one
// is open reports that tab, swaps the extended view and moves the mask under the new list.
TEST_F(FilterBarTest, TheOpenTabClosesAnotherSwapsTheListAndTheMaskCloses) {
  ASSERT_ACTS(ui::tap(*tab(0)));
  ASSERT_ACTS(ui::tap(*tab(0)));
  EXPECT_FALSE(bar->isShow());
  EXPECT_EQ(owner->opened, (std::vector<long>{0})) << "closing is not reported";
  EXPECT_EQ(arrow(0), "icon_zb_jb_2");
  EXPECT_EQ(owner->lists[0]->frame().y(), 44 - 133);

  ASSERT_ACTS(ui::tap(*tab(0)));
  // Each 250 ms advance lets the previous slide finish before the next tap.
  app.advance(milliseconds(250));
  ASSERT_ACTS(ui::tap(*tab(2)));
  EXPECT_EQ(owner->opened, (std::vector<long>{0, 0, 2}));
  EXPECT_EQ(bar->currentIndex(), 2);
  EXPECT_EQ(bar->extendedView(), owner->lists[2]);
  EXPECT_EQ(owner->lists[2]->frame().y(), 44);
  EXPECT_EQ(indexIn(*screenView, bar->grayView()) + 1, indexIn(*screenView, owner->lists[2]));
  // The tab that was open loses its open arrow when another one opens.
  EXPECT_EQ(arrow(0), "icon_zb_jb_2");
  EXPECT_EQ(arrow(2), "icon_xl");

  app.advance(milliseconds(250));
  // A tap on the mask closes the open tab, restoring the default arrow and the dark title.
  ASSERT_ACTS(ui::tap(*bar->grayView()));
  EXPECT_FALSE(bar->isShow());
  EXPECT_EQ(arrow(2), "icon_zb_jb_2");
  EXPECT_EQ(titleColor(2), kDarkGrey);
  EXPECT_EQ(owner->lists[2]->frame().y(), 44 - 133);

  // Closing what is closed does nothing, not even an animation.
  const size_t animations = ui::Animator::current().records().size();
  bar->hideExtendedView();
  EXPECT_EQ(ui::Animator::current().records().size(), animations);

  // removeSubviews detaches the list and the mask only once 250 ms have passed: at 249 ms the list
  // is still attached, and at 250 ms both are gone.
  bar->removeSubviews();
  app.advance(milliseconds(249));
  EXPECT_EQ(owner->lists[2]->superview(), screenView);
  app.advance(milliseconds(1));
  EXPECT_EQ(owner->lists[2]->superview(), nullptr);
  EXPECT_EQ(bar->grayView()->superview(), nullptr);
}

// The Voucher form starts on tab 0 with no arrows and an orange line under it. A tap on another
// tab is reported and slides the line. A tap on the tab already chosen is not reported and only
// turns its title dark grey.
TEST_F(FilterBarTest, TheVoucherTabsMoveTheirLineAndARepeatedTapOnlyDarkensTheTitle) {
  auto vouchers = std::make_shared<CustomFilterBar>(Rect(0, 0, 320, 44), std::vector<std::string>{"当前", "历史"},
                                                    CustomFilterBar::Form::Voucher);
  screenView->addSubview(vouchers);
  std::vector<long> told;
  // A local delegate that only records the index each reported tap leaves on the bar.
  struct Teller : CustomFilterBarDelegate {
    std::weak_ptr<CustomFilterBar> bar;
    std::vector<long>* told = nullptr;
    void tabBarButtonClicked() override { told->push_back(bar.lock()->currentIndex()); }
  };
  // told points at the test's local vector, where the reported indices collect.
  auto teller = std::make_shared<Teller>();
  teller->bar = vouchers;
  teller->told = &told;
  vouchers->setDelegate(teller);

  EXPECT_EQ(vouchers->currentIndex(), 0);
  EXPECT_TRUE(vouchers->imageArray().empty());
  const ui::Color orange = ColorChange::getColor("FE6600");
  EXPECT_EQ(vouchers->labelArray()[0]->textColor(), orange);
  EXPECT_EQ(vouchers->labelArray()[1]->textColor(), ui::Color::blackColor());
  // Two tabs across 320 make each 160 wide; the 2-point line lies on the bar's bottom at 44 − 2 =
  // 42.
  EXPECT_EQ(vouchers->selectedLineView()->frame(), Rect(0, 42, 160, 2));
  EXPECT_EQ(vouchers->selectedLineView()->backgroundColor(), orange);
  bool separator = false;
  for (const auto& v : vouchers->subviews()) {
    // The separator sits on the tab boundary x = 160, 12 down and 20 tall; the flag records
    // whether that view has the e6e6e6 fill.
    if (v->frame() == Rect(160, 12, 1, 20)) separator = v->backgroundColor() == color::colorWithHexString("e6e6e6");
  }
  EXPECT_TRUE(separator);

  auto second = std::dynamic_pointer_cast<ui::Button>(vouchers->viewWithTag(10001));
  ASSERT_ACTS(ui::tap(*second));
  EXPECT_EQ(told, (std::vector<long>{1}));
  EXPECT_EQ(vouchers->labelArray()[1]->textColor(), orange);
  EXPECT_EQ(vouchers->labelArray()[0]->textColor(), kDarkGrey);
  // The model frame jumps to x = 160 while the presentation frame is still at 0, so the slide is
  // animated.
  EXPECT_EQ(vouchers->selectedLineView()->frame(), Rect(160, 42, 160, 2));
  EXPECT_EQ(vouchers->selectedLineView()->presentationFrame(), Rect(0, 42, 160, 2));

  app.advance(milliseconds(250));
  // The same tab again, once the slide has finished.
  ASSERT_ACTS(ui::tap(*second));
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(vouchers->labelArray()[1]->textColor(), kDarkGrey);
  EXPECT_EQ(vouchers->selectedLineView()->frame(), Rect(160, 42, 160, 2));
  EXPECT_FALSE(vouchers->selectedLineView()->isHidden());
}

// The Message form starts on tab 0 in green, draws no separators, and puts a round red badge
// reading "5" on each of its two tabs.
TEST_F(FilterBarTest, TheMessageTabsStartGreenWithTwoBadges) {
  auto messages = std::make_shared<CustomFilterBar>(Rect(0, 0, 320, 44), std::vector<std::string>{"推荐", "附近"},
                                                    CustomFilterBar::Form::Message);
  EXPECT_EQ(messages->currentIndex(), 0);
  EXPECT_EQ(messages->labelArray()[0]->textColor(), ColorChange::getColor("55b700"));
  EXPECT_EQ(messages->selectedLineView()->backgroundColor(), ui::Color::rgb255(85, 183, 0));
  for (const auto& v : messages->subviews()) {
    // Separators in the other forms are 20 tall, so no 20-tall view means none were drawn.
    EXPECT_NE(v->frame().height(), 20) << "no separators";
  }
  // Each tab is 160 wide, so both badges sit 96 points into their tab (96 and 160 + 96 = 256). A
  // radius of 9 on an 18 by 18 frame makes a circle.
  const Rect frames[] = {{96, 10, 18, 18}, {256, 10, 18, 18}};
  const std::shared_ptr<ui::Button> tips[] = {messages->commendTip(), messages->nearbyTip()};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(tips[i]);
    EXPECT_EQ(tips[i]->frame(), frames[i]);
    EXPECT_EQ(tips[i]->backgroundColor(), ui::Color::redColor());
    EXPECT_EQ(tips[i]->cornerRadius(), 9);
    EXPECT_EQ(tips[i]->currentTitle(), "5");
    EXPECT_EQ(tips[i]->titleLabel()->font(), ui::Font::systemFont(11));
  }
  // The fixture's default-form bar has no badge.
  EXPECT_EQ(bar->commendTip(), nullptr);
}

// --- The drop-down list -------------------------------------------------------------------------------------------

TEST_F(FilterBarTest, TheListMarksItsChoiceReportsEveryTapAndReloadsOnlyOnAChange) {
  // List 0 from the fixture, handed to a delegate that only records rows.
  auto list = owner->lists[0];
  struct Taps : DYSelectTableViewDelegate {
    std::vector<long> rows;
    void selectTableView(DYSelectTableView&, const ui::IndexPath& index) override { rows.push_back(index.row); }
  };
  auto taps = std::make_shared<Taps>();
  list->setDelegate(taps);
  // The list and its table both get 300 points, room for all three rows.
  list->setFrame({0, 100, 320, 300});
  list->filterTableView()->setFrame({0, 0, 320, 300});
  EXPECT_EQ(list->selectIndex(), 0);
  EXPECT_EQ(list->filterTableView()->numberOfRowsInSection(0), 3);

  // Reads a row's cell back from the table as a filter cell; a null result fails the ASSERT in
  // expectMarked.
  auto row = [&](long r) {
    return std::dynamic_pointer_cast<FilterTableViewCell>(list->filterTableView()->cellForRowAtIndexPath({0, r}));
  };
  // Only the chosen row has the light-grey background, the FE6600 title and a visible select
  // image; the others are white, 333333 and hidden.
  auto expectMarked = [&](long chosen) {
    for (long r = 0; r < 3; ++r) {
      SCOPED_TRACE(r);
      auto cell = row(r);
      ASSERT_TRUE(cell);
      const bool marked = r == chosen;
      EXPECT_EQ(cell->reuseIdentifier(), "cellIdentifier");
      EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
      EXPECT_EQ(cell->backgroundImageView()->image()->colorAtPoint({0, 0}),
                marked ? ui::Color::rgb255(248, 248, 248) : ui::Color::whiteColor());
      EXPECT_EQ(cell->filterTitleLabel()->textColor(), ColorChange::getColor(marked ? "FE6600" : "333333"));
      EXPECT_EQ(cell->selectImageView()->isHidden(), !marked);
    }
  };
  expectMarked(0);
  EXPECT_EQ(row(1)->filterTitleLabel()->text(), "人气最高");

  ASSERT_ACTS(ui::selectRow(*list->filterTableView(), {0, 1}));
  EXPECT_EQ(taps->rows, (std::vector<long>{1}));
  EXPECT_EQ(list->selectIndex(), 1);
  // After the tap the table's own selection is cleared; only the list's selectIndex keeps the
  // choice.
  EXPECT_EQ(list->filterTableView()->indexPathForSelectedRow(), std::nullopt);
  expectMarked(1);

  // The chosen row again: told, but the rows are not reloaded (new titles do not show yet).
  list->setDataArray({"甲", "乙", "丙"});
  ASSERT_ACTS(ui::selectRow(*list->filterTableView(), {0, 1}));
  EXPECT_EQ(taps->rows, (std::vector<long>{1, 1}));
  EXPECT_EQ(row(1)->filterTitleLabel()->text(), "人气最高");
  // A different row does reload, so the titles set earlier now show.
  ASSERT_ACTS(ui::selectRow(*list->filterTableView(), {0, 2}));
  EXPECT_EQ(row(1)->filterTitleLabel()->text(), "乙");
  expectMarked(2);
}

// Reloading sets the list's height from its row count: 2 rows give 89 and the fixture's 3 gave
// 133, which is 44 per row plus 1. The frame changes at once, the presentation follows over 250
// ms, and x and y stay put.
TEST_F(FilterBarTest, ReloadingFitsTheListsHeightToItsRows) {
  auto list = owner->lists[0];
  list->setDataArray({"一", "二"});
  list->reloadData();
  EXPECT_EQ(list->frame(), Rect(0, -206, 320, 89));
  EXPECT_EQ(list->presentationFrame().height(), 133);
  app.advance(milliseconds(250));
  EXPECT_EQ(list->presentationFrame().height(), 89);
  EXPECT_EQ(list->backgroundColor(), ui::Color::whiteColor());
  EXPECT_EQ(list->filterTableView()->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
}

}  // namespace
