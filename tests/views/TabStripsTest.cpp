/*
 * Tests three tab-like views driven by taps and drags inside the UiTest window. SlideSwitchView
 * asks a delegate (Tabs) for its tab count and one page controller per tab, lays out a scrolling
 * strip of title buttons above paging content, and reports selections and edge pans back to it.
 * CustomItemsView splits its width evenly among fixed titles and tracks the nearest page while its
 * pages scroll. DYGroupButton paints one selected button and tells its delegate, then any action
 * target, about a new selection. Animated moves finish only when the test advances the simulated
 * clock.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"
#include "views/ColorGenerateImage.h"
#include "views/CustomItemsView.h"
#include "views/DYGroupButton.h"
#include "views/SlideSwitchView.h"

namespace {

using std::chrono::milliseconds;
using ui::Point;
using ui::Rect;

// A screen with one page screen per title, writing down what the strip tells it.
struct Tabs : SlideSwitchViewDelegate {
  // Titles set the number of tabs and each page's title; selected logs every didselectTab index in
  // order; the two counters count edge-pan callbacks.
  std::vector<std::string> titles;
  std::vector<unsigned long> selected;
  int leftEdge = 0;
  int rightEdge = 0;

  unsigned long numberOfTab(SlideSwitchView&) override { return titles.size(); }
  // A new controller is made on every call; index stays below titles.size() because that is the
  // count numberOfTab reports.
  std::shared_ptr<ui::ViewController> viewOfTab(SlideSwitchView&, unsigned long index) override {
    auto page = std::make_shared<ui::ViewController>();
    page->setTitle(titles[index]);
    return page;
  }
  void didselectTab(SlideSwitchView&, unsigned long index) override { selected.push_back(index); }
  void panLeftEdge(SlideSwitchView&, ui::PanGestureRecognizer&) override { ++leftEdge; }
  void panRightEdge(SlideSwitchView&, ui::PanGestureRecognizer&) override { ++rightEdge; }
};

class SlideSwitchViewTest : public velmo_test::UiTest {
 protected:
  // A strip of 48 under the navigation bar, with 352 points of pages.
  void build(std::vector<std::string> titles) {
    tabs->titles = std::move(titles);
    strip->setSlideSwitchViewDelegate(tabs);
    strip->setTabItemNormalColor(ui::Color::rgb255(51, 51, 51));
    strip->setTabItemSelectedColor(ui::Color::rgb255(254, 102, 0));
    strip->setShadowImage(line);
    window->addSubview(strip);
    strip->buildUI();
    ui::describe();
  }
  // Tab buttons live in the top scroll view with tag 100 + index; userSelectedChannelID reports
  // the same tag, e.g. 100 for the first tab.
  std::shared_ptr<ui::Button> tab(long index) const {
    return std::dynamic_pointer_cast<ui::Button>(strip->topScrollView()->viewWithTag(100 + index));
  }
  // The moving underline is the image view whose image is the fixture's line; the result is
  // nullptr when none exists.
  std::shared_ptr<ui::View> shadowLine() const {
    for (const auto& v : strip->topScrollView()->subviews()) {
      if (auto image = std::dynamic_pointer_cast<ui::ImageView>(v); image && image->image() == line) return image;
    }
    return nullptr;
  }

  // A 400-high strip splits into a 48-high tab strip and 352 high of pages.
  std::shared_ptr<SlideSwitchView> strip = std::make_shared<SlideSwitchView>(Rect(0, 64, 320, 400));
  std::shared_ptr<Tabs> tabs = std::make_shared<Tabs>();
  // A one-point orange image, resizable with zero cap insets so it can stretch to any tab width.
  ui::ImagePtr line = color::convertColorToImage(ui::Color::rgb255(254, 102, 0))->resizableImageWithCapInsets({});
};

TEST_F(SlideSwitchViewTest, BuildingMakesATabAndAPagePerScreenAndReportsTheFirstTab) {
  build({"全部", "美食", "休闲娱乐"});
  // Building alone reports tab 0 once.
  EXPECT_EQ(tabs->selected, (std::vector<unsigned long>{0}));
  EXPECT_EQ(strip->userSelectedChannelID(), 100);
  EXPECT_EQ(strip->topScrollView()->frame(), Rect(0, 0, 320, 48));
  EXPECT_EQ(strip->topScrollView()->backgroundColor(), ui::Color::whiteColor());
  const auto& bottomLine = strip->subviews().at(1);
  // The grey rule is the strip's second subview, 0.5 high, sitting on the bottom edge of the
  // 48-high tab strip.
  EXPECT_EQ(bottomLine->frame(), Rect(0, 47.5, 320, 0.5));
  EXPECT_EQ(bottomLine->backgroundColor(), ui::Color::rgb255(230, 230, 230));

  // Tabs as wide as their titles in 17 pt, 16 apart.
  const Rect frames[] = {{16, 0, 34, 48}, {66, 0, 34, 48}, {116, 0, 68, 48}};
  for (long i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(tab(i));
    EXPECT_EQ(tab(i)->frame(), frames[i]);
    EXPECT_EQ(tab(i)->currentTitle(), tabs->titles[static_cast<size_t>(i)]);
    EXPECT_EQ(tab(i)->isSelected(), i == 0);
  }
  EXPECT_EQ(tab(0)->currentTitleColor(), ui::Color::rgb255(254, 102, 0));
  EXPECT_EQ(tab(1)->currentTitleColor(), ui::Color::rgb255(51, 51, 51));
  EXPECT_EQ(strip->topScrollView()->contentSize(), (ui::Size{200, 48}));
  ASSERT_TRUE(shadowLine());
  // The line takes its height of 1 from its image and sits on the strip's bottom edge, at 47.
  EXPECT_EQ(shadowLine()->frame(), Rect(16, 47, 34, 1)) << "under the first tab, as high as its image";

  ASSERT_EQ(strip->viewArray().size(), 3u);
  EXPECT_EQ(strip->rootScrollView()->frame(), Rect(0, 48, 320, 352));
  // Three pages of 320 side by side give a content width of 960.
  EXPECT_EQ(strip->rootScrollView()->contentSize(), (ui::Size{960, 352}));
  for (size_t i = 0; i < 3; ++i) {
    auto page = strip->viewArray()[i]->view();
    EXPECT_EQ(page->superview(), strip->rootScrollView());
    EXPECT_EQ(page->frame(), Rect(320.0 * static_cast<double>(i), 0, 320, 352));
  }
}

TEST_F(SlideSwitchViewTest, WithoutTabsTheStripIsEmptyAndTheFirstTabIsStillReported) {
  build({});
  EXPECT_EQ(tabs->selected, (std::vector<unsigned long>{0}));
  EXPECT_TRUE(strip->viewArray().empty());
  EXPECT_EQ(tab(0), nullptr);
  EXPECT_EQ(strip->rootScrollView()->contentSize().width, 0);
}

TEST_F(SlideSwitchViewTest, ATapOnAnotherTabMovesLineAndPagesAndReportsOnceAfterTheLine) {
  build({"全部", "美食", "休闲娱乐"});
  // The tap changes the selection and the line's model frame at once. The line is drawn sliding
  // for 0.25 s, and only when the slide ends do the pages scroll and the delegate hear.
  ASSERT_ACTS(ui::tap(*tab(2)));
  EXPECT_TRUE(tab(2)->isSelected());
  EXPECT_FALSE(tab(0)->isSelected());
  EXPECT_EQ(strip->userSelectedChannelID(), 102);
  EXPECT_EQ(shadowLine()->frame(), Rect(116, 47, 68, 1));
  EXPECT_EQ(shadowLine()->presentationFrame(), Rect(16, 47, 34, 1)) << "sliding over 0.25 s";
  EXPECT_EQ(strip->rootScrollView()->contentOffset().x, 0);
  app.advance(milliseconds(249));
  EXPECT_EQ(tabs->selected.size(), 1u);
  app.advance(milliseconds(1));
  EXPECT_EQ(tabs->selected, (std::vector<unsigned long>{0, 2}));
  // Tab 2's page starts at 2 × 320 = 640.
  EXPECT_EQ(strip->rootScrollView()->contentOffset().x, 640);

  // The selected tab again: nothing to report, nothing moves.
  ASSERT_ACTS(ui::tap(*tab(2)));
  app.advance(milliseconds(500));
  EXPECT_EQ(tabs->selected.size(), 2u);
  EXPECT_EQ(strip->rootScrollView()->contentOffset().x, 640);
}

TEST_F(SlideSwitchViewTest, ATabPartlyHiddenAtEitherEndScrollsIntoViewWithAMargin) {
  // Tabs start at 16 + 84k. Content is 16 + 8 × 68 + 7 × 16 + 16 = 688.
  build(std::vector<std::string>(8, "休闲娱乐"));  // tabs of 68 at 16, 100, 184, 268, ...
  auto strip_ = strip->topScrollView();
  EXPECT_EQ(strip_->contentSize().width, 688);
  ASSERT_ACTS(ui::tap(*tab(3)));
  // Tab 3 spans 268 to 336. Showing its right edge 16 inside a 320 strip needs 336 + 16 − 320 =
  // 32.
  EXPECT_EQ(strip_->contentOffset().x, 32) << "its right edge 16 from the strip's";
  app.advance(milliseconds(250));
  ASSERT_ACTS(ui::tap(*tab(0)));
  EXPECT_EQ(strip_->contentOffset().x, 0) << "its left edge 16 from the strip's";
  ASSERT_ACTS(ui::tap(*tab(2)));
  // Tab 2 spans 184 to 252, which fits in the strip at offset 0, so nothing scrolls.
  EXPECT_EQ(strip_->contentOffset().x, 0) << "whole in view already";

  // A button at the right end narrows the strip, and the tabs scroll within what is left.
  auto more = std::make_shared<ui::Button>(Rect(0, 0, 44, 30));
  // The right-side button is tagged 999 and takes the strip's full height at its right end: 320 −
  // 44 = 276.
  strip->setRigthSideButton(more);
  EXPECT_EQ(more->tag(), 999);
  strip->setNeedsLayout();
  ui::describe();
  EXPECT_EQ(more->frame(), Rect(276, 0, 44, 48));
  EXPECT_EQ(strip_->frame(), Rect(0, 0, 276, 48));
  auto other = std::make_shared<ui::Button>(Rect(0, 0, 44, 30));
  // Setting another button replaces the first one, which is removed from the view tree.
  strip->setRigthSideButton(other);
  EXPECT_EQ(more->superview(), nullptr) << "the old one is taken away";
  EXPECT_EQ(other->superview(), strip);
}

TEST_F(SlideSwitchViewTest, ASwipeOfThePagesSelectsTheirTabWithoutMovingThemAgain) {
  build({"全部", "美食", "休闲娱乐"});
  auto pages = strip->rootScrollView();
  std::vector<double> offsets;
  // Every content-offset change is logged, which shows later whether the pages were scrolled
  // again.
  auto watch = pages->observe(ui::ScrollProperty::ContentOffset,
                              [&](ui::ScrollView& s) { offsets.push_back(s.contentOffset().x); });
  // The swipe settles the pages on page 1 and selects tab 1 at once; the delegate hears of it only
  // 250 ms later.
  ASSERT_ACTS(ui::drag(*pages, {200, 0}, {-500, 0}));
  app.advance(milliseconds(300));
  EXPECT_EQ(pages->contentOffset().x, 320);
  EXPECT_TRUE(tab(1)->isSelected());
  EXPECT_EQ(strip->userSelectedChannelID(), 101);
  const size_t settled = offsets.size();
  app.advance(milliseconds(250));
  EXPECT_EQ(tabs->selected, (std::vector<unsigned long>{0, 1}));
  EXPECT_EQ(offsets.size(), settled) << "the pages are not scrolled again";

  // A slow swipe that snaps back changes nothing; the next tap scrolls the pages as usual.
  ASSERT_ACTS(ui::drag(*pages, {420, 0}));
  app.advance(milliseconds(600));
  EXPECT_EQ(pages->contentOffset().x, 320);
  EXPECT_EQ(tabs->selected.size(), 2u);
  ASSERT_ACTS(ui::tap(*tab(2)));
  app.advance(milliseconds(250));
  EXPECT_EQ(pages->contentOffset().x, 640);
  EXPECT_EQ(tabs->selected, (std::vector<unsigned long>{0, 1, 2}));
}

TEST_F(SlideSwitchViewTest, PansAtEitherEndOfThePagesAreReported) {
  build({"全部", "美食", "休闲娱乐"});
  auto pages = strip->rootScrollView();
  // A drag at offset 0, on the first page, raises leftEdge; a drag on the middle page raises
  // neither counter; one on the last page, at offset 640, raises rightEdge.
  ASSERT_ACTS(ui::drag(*pages, {-50, 0}));
  EXPECT_GT(tabs->leftEdge, 0);
  EXPECT_EQ(tabs->rightEdge, 0);

  const int left = tabs->leftEdge;
  pages->setContentOffset({320, 0});
  ASSERT_ACTS(ui::dragThrough(*pages, {{330, 0}, {310, 0}}));
  app.advance(milliseconds(300));
  EXPECT_EQ(tabs->leftEdge, left) << "in the middle";
  EXPECT_EQ(tabs->rightEdge, 0);

  pages->setContentOffset({640, 0});
  ASSERT_ACTS(ui::drag(*pages, {700, 0}));
  EXPECT_GT(tabs->rightEdge, 0);
}

// --- Fixed items --------------------------------------------------------------------------------------------------

struct ItemChanges : CustomItemsViewDelegate {
  // Indexes passed to didChangeItemWithIndex, in call order.
  std::vector<long> indexes;
  void didChangeItemWithIndex(long index) override { indexes.push_back(index); }
};

class CustomItemsViewTest : public velmo_test::UiTest {
 protected:
  CustomItemsViewTest() {
    // Three titles but only two page views, so the third page stays empty.
    items =
        std::make_shared<CustomItemsView>(Rect(0, 64, 320, 300), std::vector<std::string>{"未使用", "已使用", "已过期"},
                                          std::vector<std::shared_ptr<ui::View>>{first, second});
    items->setDelegate(changes);
    window->addSubview(items);
  }
  // Title buttons are tagged 10000 + index.
  std::shared_ptr<ui::Button> title(long index) const {
    return std::dynamic_pointer_cast<ui::Button>(items->viewWithTag(10000 + index));
  }

  std::shared_ptr<ui::View> first = std::make_shared<ui::View>();
  std::shared_ptr<ui::View> second = std::make_shared<ui::View>();
  std::shared_ptr<CustomItemsView> items;
  std::shared_ptr<ItemChanges> changes = std::make_shared<ItemChanges>();
};

TEST_F(CustomItemsViewTest, TitlesSplitTheWidthAndPagesWithoutAViewStayEmpty) {
  // Each title gets a third of 320.
  const double w = 320.0 / 3;
  EXPECT_EQ(items->itemWidth(), w);
  EXPECT_EQ(items->currentPage(), 0);
  for (long i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(title(i));
    // Titles are 40 high; the selected one is green and the others black.
    EXPECT_EQ(title(i)->frame(), Rect(w * static_cast<double>(i), 0, w, 40));
    EXPECT_EQ(title(i)->currentTitleColor(), i == 0 ? ui::Color::rgb255(85, 183, 0) : ui::Color::blackColor());
  }
  EXPECT_EQ(items->selectedLineView()->frame(), Rect(0, 38, w, 2));
  EXPECT_EQ(items->itemScrollView()->frame(), Rect(0, 40, 320, 260));
  // The pages fill the remaining 300 − 40 = 260 of height and are three widths of 320 wide.
  EXPECT_EQ(items->itemScrollView()->contentSize(), (ui::Size{960, 260}));
  EXPECT_EQ(first->frame(), Rect(0, 0, 320, 230));
  EXPECT_EQ(second->frame(), Rect(320, 0, 320, 230));
  EXPECT_EQ(items->itemScrollView()->subviews().size(), 2u) << "the third page is empty";
}

TEST_F(CustomItemsViewTest, ATapScrollsToThePageAndTheNearestPageIsSelectedAsThePagesMove) {
  // Tapping a title scrolls straight to its page and reports the change once.
  ASSERT_ACTS(ui::tapText("已过期"));
  EXPECT_EQ(items->itemScrollView()->contentOffset().x, 640);
  EXPECT_EQ(items->currentPage(), 2);
  EXPECT_EQ(title(2)->currentTitleColor(), ui::Color::rgb255(85, 183, 0));
  EXPECT_EQ(title(0)->currentTitleColor(), ui::Color::blackColor());
  EXPECT_EQ(items->selectedLineView()->frame().x(), 2 * items->itemWidth());
  EXPECT_EQ(changes->indexes, (std::vector<long>{2}));

  // The selection changes half way between two pages; the bar follows every move.
  struct Case {
    double offset;
    long page;
  };
  // The page is the offset divided by 320, rounded half up: 480 is 1.5 pages, giving 2; 479 gives
  // 1; 160 gives 1; 159 gives 0. Only moves to a new page are reported, so 480 and 160 add
  // nothing.
  const Case cases[] = {{480, 2}, {479, 1}, {160, 1}, {159, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    items->itemScrollView()->setContentOffset({c.offset, 0});
    EXPECT_EQ(items->currentPage(), c.page);
    EXPECT_EQ(items->selectedLineView()->frame().x(), static_cast<double>(c.page) * items->itemWidth());
  }
  EXPECT_EQ(changes->indexes, (std::vector<long>{2, 1, 0})) << "told only of changes";
  EXPECT_EQ(title(2)->currentTitleColor(), ui::Color::blackColor());
  EXPECT_EQ(title(0)->currentTitleColor(), ui::Color::rgb255(85, 183, 0));
}

// --- Group buttons ------------------------------------------------------------------------------------------------

struct GroupWatcher : DYGroupButtenDelegate {
  // Each string records which callback ran and the selectedIndex at that moment, which shows the
  // order of the calls.
  std::vector<std::string> seen;
  void groupButton(DYGroupButton& group, long index) override {
    seen.push_back("delegate " + std::to_string(index) + " (selected " + std::to_string(group.selectedIndex()) + ")");
  }
  void changed(DYGroupButton& group) {
    seen.push_back("action (selected " + std::to_string(group.selectedIndex()) + ")");
  }
};

class DYGroupButtonTest : public velmo_test::UiTest {};

TEST_F(DYGroupButtonTest, ANewSelectionPaintsTheButtonsAndIsReportedToDelegateThenTarget) {
  auto watcher = std::make_shared<GroupWatcher>();
  // Arguments are the titles, the selected background (grey), the normal background (white) and
  // the delegate.
  auto group = std::make_shared<DYGroupButton>(Rect(10, 210, 300, 20), std::vector<std::string>{"周", "月", "年"},
                                               ui::Color::grayColor(), ui::Color::whiteColor(), watcher);
  window->addSubview(group);
  // Nothing is selected until defaultSelect or a tap.
  EXPECT_EQ(group->selectedIndex(), -1);
  ASSERT_EQ(group->buttons().size(), 3u);
  for (long i = 0; i < 3; ++i) {
    const auto& b = group->buttons()[static_cast<size_t>(i)];
    // Each of the three buttons gets 300 / 3 = 100, and its tag is its index.
    EXPECT_EQ(b->frame(), Rect(100.0 * static_cast<double>(i), 0, 100, 20));
    EXPECT_EQ(b->tag(), i);
    EXPECT_EQ(b->backgroundColor(), ui::Color::whiteColor());
    EXPECT_EQ(b->currentTitleColor(), ui::Color::blackColor());
  }

  // Without a target only the delegate hears; a null target is not stored.
  group->addTarget(std::shared_ptr<GroupWatcher>(), &GroupWatcher::changed, ui::ControlEvents::ValueChanged);
  group->defaultSelect(0);
  // The delegate is called before selectedIndex changes, so it still sees −1; with no target
  // stored, nothing else is called.
  EXPECT_EQ(watcher->seen, (std::vector<std::string>{"delegate 0 (selected -1)"}));
  EXPECT_EQ(group->buttons()[0]->backgroundColor(), ui::Color::grayColor());

  group->addTarget(watcher, &GroupWatcher::changed, ui::ControlEvents::ValueChanged);
  watcher->seen.clear();
  // Reselecting 0, an out-of-range index, and a tap on the selected button all report nothing.
  group->defaultSelect(0);
  group->defaultSelect(7);
  ASSERT_ACTS(ui::tap(*group->buttons()[0]));
  EXPECT_TRUE(watcher->seen.empty()) << "the selected button, or none";

  ASSERT_ACTS(ui::tap(*group->buttons()[2]));
  // On a new selection the delegate runs before selectedIndex changes, and the target runs after.
  EXPECT_EQ(watcher->seen, (std::vector<std::string>{"delegate 2 (selected 0)", "action (selected 2)"}));
  EXPECT_EQ(group->selectedIndex(), 2);
  EXPECT_EQ(group->buttons()[0]->backgroundColor(), ui::Color::whiteColor());
  EXPECT_EQ(group->buttons()[1]->backgroundColor(), ui::Color::whiteColor());
  EXPECT_EQ(group->buttons()[2]->backgroundColor(), ui::Color::grayColor());
}

}  // namespace
