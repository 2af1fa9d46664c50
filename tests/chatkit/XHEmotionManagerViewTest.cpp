/*
 * Tests the emotion picker panel and its parts. makeGroups builds emotion groups, the Groups data
 * source serves them and counts lookups, and the Chooser delegate records every chosen emotion.
 * The fixture places a panel at the bottom of the window, as a keyboard would sit. The tests check
 * the flow layout's columns and spacing for each screen width, the item frames across pages, the
 * page counts and the indicator following the grid, switching groups through the section bar, a
 * panel with no groups or no data source, and the bar's buttons, including the send button.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "chatkit/XHEmotionCollectionViewCell.h"
#include "chatkit/XHEmotionCollectionViewFlowLayout.h"
#include "chatkit/XHEmotionManagerView.h"
#include "chatkit/XHEmotionSectionBar.h"
#include "platform/device/Device.h"
#include "platform/ui/Interaction.h"
#include "support/UiTest.h"

namespace {

// Groups named "g0", "g1", … whose emotions have the paths "gG-E".
std::vector<std::shared_ptr<XHEmotionManager>> makeGroups(const std::vector<long>& sizes) {
  std::vector<std::shared_ptr<XHEmotionManager>> groups;
  for (size_t g = 0; g < sizes.size(); ++g) {
    auto group = std::make_shared<XHEmotionManager>();
    group->emotionName = "g" + std::to_string(g);
    // A size of zero or less leaves the group with no emotions, which the page tests use for their
    // zero-page case.
    for (long e = 0; e < sizes[g]; ++e) {
      auto emotion = std::make_shared<XHEmotion>();
      // Paths are group name, dash, index, so group 2's fifth emotion is "g2-4". This lets tests
      // compare chosen emotions by string.
      emotion->emotionPath = group->emotionName + "-" + std::to_string(e);
      group->emotions.push_back(emotion);
    }
    groups.push_back(group);
  }
  return groups;
}

struct Groups : XHEmotionManagerViewDataSource {
  std::vector<std::shared_ptr<XHEmotionManager>> groups;
  int asked = 0;
  // Each lookup is counted so a test can show that a reload asked for nothing. A negative or
  // out-of-range column gives nullptr rather than indexing past the vector.
  std::shared_ptr<XHEmotionManager> emotionManagerForColumn(long column) override {
    ++asked;
    return column >= 0 && static_cast<size_t>(column) < groups.size() ? groups[static_cast<size_t>(column)] : nullptr;
  }
  std::vector<std::shared_ptr<XHEmotionManager>> emotionManagersAtManager() override { return groups; }
  long numberOfEmotionManagers() override { return static_cast<long>(groups.size()); }
};

struct Chooser : XHEmotionManagerViewDelegate {
  std::vector<std::string> chosen;
  std::vector<ui::IndexPath> paths;
  int sends = 0;
  void didSelecteEmotion(const std::shared_ptr<XHEmotion>& emotion, const ui::IndexPath& indexPath) override {
    // An emotion without a path is recorded as "(none)", so the path still shows in failure
    // output.
    chosen.push_back(emotion->emotionPath.value_or("(none)"));
    paths.push_back(indexPath);
  }
  void didSelectEmotionStoreButton(ui::Button&) override { ++sends; }
};

class XHEmotionManagerViewTest : public velmo_test::UiTest {
 protected:
  void useScreen(double width, double height) {
    // The lambda runs inside updateProfile, so capturing width and height by reference is enough.
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) { p.screenBounds = {width, height}; });
  }
  // A panel as a chat screen places it: full width, keyboard high, at the bottom of the window.
  std::shared_ptr<XHEmotionManagerView> showPanel(const std::vector<long>& sizes, double keyboardHeight = 216) {
    source->groups = makeGroups(sizes);
    const ui::Rect screen = window->bounds();
    // With the default 216 height, the panel's grid (142), page control (38) and section bar (36)
    // exactly fill it.
    auto panel =
        XHEmotionManagerView::initWithFrame({0, screen.height() - keyboardHeight, screen.width(), keyboardHeight});
    panel->setDataSource(source);
    panel->setDelegate(chooser);
    window->addSubview(panel);
    // Laying out here settles frames and visible cells before any test reads them.
    window->layoutIfNeeded();
    return panel;
  }
  std::shared_ptr<ui::Button> groupButton(XHEmotionManagerView& panel, const std::string& title) {
    // Group buttons are found by title among the bar's scroll view subviews. Nullptr comes back
    // when none match, so callers assert on the result.
    for (const auto& view : panel.emotionSectionBar()->sectionBarScrollView()->subviews()) {
      auto button = std::dynamic_pointer_cast<ui::Button>(view);
      if (button && button->currentTitle() == title) return button;
    }
    return nullptr;
  }

  std::shared_ptr<Groups> source = std::make_shared<Groups>();
  std::shared_ptr<Chooser> chooser = std::make_shared<Chooser>();
};

TEST_F(XHEmotionManagerViewTest, TheGridHasColumnsOfTwoThatFillEachScreenWidth) {
  struct Case {
    double screenWidth;
    long columns;
    double spacing;
  };
  // Spacing is the screen width left after the 60-point items, split among the columns. For 320:
  // (320 − 4×60) / 4 = 20. For 414: (414 − 300) / 5 = 22.8. Each side inset is half of the
  // spacing.
  for (const Case& c : {Case{320, 4, 20}, Case{375, 5, 15}, Case{414, 5, 22.8}, Case{768, 10, 16.8}}) {
    SCOPED_TRACE(c.screenWidth);
    useScreen(c.screenWidth, 568);
    XHEmotionCollectionViewFlowLayout layout;
    EXPECT_EQ(layout.scrollDirection(), ui::CollectionViewScrollDirection::Horizontal);
    EXPECT_EQ(layout.itemSize(), (ui::Size{60, 60}));
    EXPECT_NEAR(layout.minimumLineSpacing(), c.spacing, 1e-9);
    EXPECT_EQ(layout.sectionInset().top, 10);
    EXPECT_EQ(layout.sectionInset().bottom, 0);
    EXPECT_NEAR(layout.sectionInset().left, c.spacing / 2, 1e-9);
    EXPECT_NEAR(layout.sectionInset().right, c.spacing / 2, 1e-9);
    // Two rows in the phone's 142-point grid, so a page is two rows of the screen's columns.
    EXPECT_EQ(layout.itemsPerPage({c.screenWidth, 142}), 2 * c.columns);
  }
  EXPECT_EQ(XHEmotionCollectionViewFlowLayout::columnsForScreenWidth(40), 1) << "a narrow screen keeps a column";
}

TEST_F(XHEmotionManagerViewTest, OnAPhoneEachPageShowsEightEmotionsAndTheNextPageStartsAtItsLeftEdge) {
  auto panel = showPanel({20});
  auto grid = panel->emotionCollectionView();
  // The three parts stack with no gap: 142 + 38 + 36 = 216, the keyboard height.
  EXPECT_EQ(grid->frame(), (ui::Rect{0, 0, 320, 142}));
  EXPECT_EQ(panel->emotionPageControl()->frame(), (ui::Rect{0, 142, 320, 38}));
  EXPECT_EQ(panel->emotionSectionBar()->frame(), (ui::Rect{0, 180, 320, 36}));
  // Filled column by column: item 1 under item 0, item 2 beside it.
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 0}), (ui::Rect{10, 10, 60, 60}));
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 1}).x(), 10);
  EXPECT_GT(grid->frameForItemAtIndexPath({0, 1}).y(), 70);
  // The second column starts one item plus one spacing on: 10 + 60 + 20 = 90.
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 2}).x(), 90);
  // Item 7 is in the fourth column: 10 + 3 × 80 = 250.
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 7}).x(), 250);
  // A page is the grid's 320 width, so the second page's first column is at 320 + 10.
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 8}).x(), 330) << "the first column of the second page";
  // Item 16 opens the third page: 640 + 10.
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 16}).x(), 650);
  EXPECT_EQ(grid->visibleCells().size(), 8u);
}

TEST_F(XHEmotionManagerViewTest, ThePageIndicatorCountsThePagesAPersonCanTurnTo) {
  struct Case {
    double width;
    double keyboard;
    long emotions;
    long pages;
  };
  // Pages are emotions over the page size, rounded up. 53 at 8 per page gives 7. At 20 per page on
  // the 768 tablet it gives 3.
  for (const Case& c : {Case{320, 216, 0, 0}, Case{320, 216, 8, 1}, Case{320, 216, 9, 2}, Case{320, 216, 16, 2},
                        Case{320, 216, 53, 7}, Case{768, 264, 20, 1}, Case{768, 264, 53, 3},
                        // Ten to a page on a 375-point phone: six pages hold 53, and no seventh can be reached.
                        Case{375, 216, 53, 6}, Case{375, 216, 10, 1}}) {
    SCOPED_TRACE(testing::Message() << c.width << " wide, " << c.emotions << " emotions");
    useScreen(c.width, 1024);
    // The window is resized to the screen so the panel, which takes the window's width, matches
    // the case.
    window->setFrame({0, 0, c.width, 1024});
    auto panel = showPanel({c.emotions}, c.keyboard);
    auto pages = panel->emotionPageControl();
    EXPECT_EQ(pages->numberOfPages(), c.pages);
    EXPECT_TRUE(pages->hidesForSinglePage()) << "a single page shows no indicator";
    auto grid = panel->emotionCollectionView();
    // The last reachable offset is content width minus one page. Pages reachable are that distance
    // in page widths, rounded up, plus the first. An empty grid has none.
    const double lastPage = std::max(0.0, grid->contentSize().width - grid->bounds().width());
    EXPECT_EQ(c.pages, c.emotions == 0 ? 0 : static_cast<long>(std::ceil(lastPage / grid->bounds().width())) + 1);
    // Removing the panel keeps each case's panel alone in the window.
    panel->removeFromSuperview();
  }
}

TEST_F(XHEmotionManagerViewTest, ThePageIndicatorFollowsThePageTheGridStopsOn) {
  auto panel = showPanel({30});
  auto grid = panel->emotionCollectionView();
  auto pages = panel->emotionPageControl();
  ASSERT_EQ(pages->numberOfPages(), 4);
  ASSERT_ACTS(ui::drag(*grid, {110, 0}, {-800, 0}));
  // Advancing the app clock lets the scroll animation finish before the offset is read.
  app.advance(std::chrono::seconds(1));
  EXPECT_EQ(grid->contentOffset().x, 320);
  EXPECT_EQ(pages->currentPage(), 1);

  // Past the middle of a page counts as that page; short of it, as the one before.
  struct Case {
    double offset;
    long page;
  };
  // With 320-point pages the page is the offset rounded to the nearest page, so 159 gives 0 and
  // 160 gives 1. Thirty emotions make 4 pages, so 5000 stops at page 3.
  for (const Case& c : {Case{0, 0}, Case{159, 0}, Case{160, 1}, Case{640, 2}, Case{800, 3}, Case{5000, 3}}) {
    grid->setContentOffset({c.offset, 0});
    // The delegate method is called directly, as the grid would call it when deceleration ends.
    panel->scrollViewDidEndDecelerating(*grid);
    EXPECT_EQ(pages->currentPage(), c.page) << c.offset;
  }
}

TEST_F(XHEmotionManagerViewTest, ChoosingAPictureReportsTheEmotionOfTheGroupShown) {
  auto panel = showPanel({3, 2, 5});
  auto grid = panel->emotionCollectionView();
  // Selecting item 1 of the first group records "g0-1" before the group changes.
  ASSERT_ACTS(ui::selectItem(*grid, {0, 1}));
  auto third = groupButton(*panel, "g2");
  ASSERT_TRUE(third);
  ASSERT_ACTS(ui::tap(*third));
  EXPECT_EQ(panel->selectedIndex(), 2);
  // The grid only shows the new group's five items after this layout pass.
  window->layoutIfNeeded();
  EXPECT_EQ(grid->numberOfItemsInSection(0), 5);
  auto cell = std::dynamic_pointer_cast<XHEmotionCollectionViewCell>(grid->cellForItemAtIndexPath({0, 4}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->emotion(), source->groups[2]->emotions[4]);
  ASSERT_ACTS(ui::selectItem(*grid, {0, 0}));
  // Both choices are kept in order, the second from the group now shown.
  EXPECT_EQ(chooser->chosen, (std::vector<std::string>{"g0-1", "g2-0"}));
  EXPECT_EQ(chooser->paths.back(), (ui::IndexPath{0, 0}));
}

TEST_F(XHEmotionManagerViewTest, ChoosingAnotherGroupOpensItOnItsFirstPage) {
  auto panel = showPanel({40, 3});
  auto grid = panel->emotionCollectionView();
  // Group g0's 40 emotions leave room to move to page 1 before switching, so the reset to the
  // first page is visible.
  ASSERT_ACTS(ui::drag(*grid, {110, 0}, {-800, 0}));
  app.advance(std::chrono::seconds(1));
  ASSERT_EQ(panel->emotionPageControl()->currentPage(), 1);
  ASSERT_ACTS(ui::tap(*groupButton(*panel, "g1")));
  window->layoutIfNeeded();
  EXPECT_EQ(panel->emotionPageControl()->currentPage(), 0);
  EXPECT_EQ(grid->contentOffset().x, 0) << "the grid shows the page the indicator names";
  // Group g1 has 3 emotions, all on its first page.
  EXPECT_EQ(grid->visibleCells().size(), 3u);
}

TEST_F(XHEmotionManagerViewTest, WithoutGroupsOrWithoutADataSourceThePanelStaysAsItIs) {
  auto panel = showPanel({});
  EXPECT_TRUE(panel->emotionSectionBar()->sectionBarScrollView()->subviews().empty());
  EXPECT_EQ(panel->emotionPageControl()->numberOfPages(), 0);
  EXPECT_EQ(panel->emotionCollectionView()->visibleCells().size(), 0u);

  // Groups that go away later leave what was shown: the bar keeps its buttons, the grid its items.
  source->groups = makeGroups({2, 2});
  panel->reloadData();
  window->layoutIfNeeded();
  source->groups.clear();
  // The count is taken now so the reload over an emptied list can be shown to make no lookups.
  const int asked = source->asked;
  panel->reloadData();
  EXPECT_EQ(source->asked, asked) << "the grid was not reloaded";
  EXPECT_EQ(panel->emotionSectionBar()->sectionBarScrollView()->subviews().size(), 2u);
  EXPECT_EQ(panel->emotionCollectionView()->visibleCells().size(), 2u);

  // A data source that is gone, and a shown group the source no longer has, are an empty panel, not a fault.
  source->groups = makeGroups({2});
  // Index 5 is past the single group, so the source returns nullptr and the grid must come out
  // empty.
  panel->setSelectedIndex(5);
  panel->reloadData();
  window->layoutIfNeeded();
  EXPECT_EQ(panel->emotionCollectionView()->numberOfItemsInSection(0), 0);
  panel->didSelectItemAtIndexPath(*panel->emotionCollectionView(), {0, 0});
  // Dropping the fixture's pointer leaves the panel reloading and selecting with no data source;
  // no emotion may be reported.
  source.reset();
  panel->reloadData();
  panel->didSelectItemAtIndexPath(*panel->emotionCollectionView(), {0, 0});
  EXPECT_TRUE(chooser->chosen.empty());
}

TEST_F(XHEmotionManagerViewTest, TheGroupBarHasOneButtonPerListedGroup) {
  auto panel = showPanel({1, 1, 1});
  auto bar = panel->emotionSectionBar();
  // The same group listed twice still gets a button of its own at its own place.
  auto groups = source->groups;
  // The order becomes g0, g0, g1, g2, with the same group object at indexes 0 and 1.
  groups.insert(groups.begin() + 1, groups[0]);
  source->groups = groups;
  panel->reloadData();
  auto strip = bar->sectionBarScrollView();
  ASSERT_EQ(strip->subviews().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    auto button = std::dynamic_pointer_cast<ui::Button>(strip->subviews()[i]);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->tag(), static_cast<long>(i));
    // Buttons are 60 wide and placed by index, so four of them give the 240-wide content size
    // checked below.
    EXPECT_EQ(button->frame(), (ui::Rect{60.0 * static_cast<double>(i), 0, 60, 36}));
    EXPECT_EQ(button->currentTitle(), groups[i]->emotionName);
  }
  EXPECT_EQ(strip->contentSize(), (ui::Size{240, 36}));
  EXPECT_EQ(strip->frame().width(), 320) << "a panel's bar never has the send button";
  EXPECT_FALSE(bar->storeManagerItemButton());
  // Turning on the store button through the panel still adds none to its bar, as the next check
  // expects.
  panel->setIsShowEmotionStoreButton(true);
  panel->reloadData();
  EXPECT_FALSE(bar->storeManagerItemButton());
  // The fourth button carries tag 3, and tapping it selects index 3 even though its group also
  // appears at index 0.
  ASSERT_ACTS(ui::tap(*strip->subviews()[3]));
  EXPECT_EQ(panel->selectedIndex(), 3);
}

struct BarWatcher : XHEmotionSectionBarDelegate {
  std::vector<long> sections;
  int sends = 0;
  void didSelecteEmotionManager(const std::shared_ptr<XHEmotionManager>&, long section) override {
    sections.push_back(section);
  }
  void didSelectEmotionStoreButton(ui::Button&) override { ++sends; }
};

TEST_F(XHEmotionManagerViewTest, ABarWithTheSendButtonReportsTheButtonAlone) {
  // Passing true builds the bar with the send button. It takes 60 points at the right, leaving the
  // scroll view 320 − 60 = 260.
  auto bar = XHEmotionSectionBar::initWithFrame({0, 500, 320, 36}, true);
  auto watcher = std::make_shared<BarWatcher>();
  bar->setDelegate(watcher);
  bar->setEmotionManagers(makeGroups({1, 1}));
  window->addSubview(bar);
  EXPECT_EQ(bar->sectionBarScrollView()->frame().width(), 260);
  auto send = bar->storeManagerItemButton();
  ASSERT_TRUE(send);
  EXPECT_EQ(send->frame(), (ui::Rect{260, 0, 60, 36}));
  EXPECT_EQ(send->currentTitle(), "发送");
  ASSERT_ACTS(ui::tap(*send));
  EXPECT_EQ(watcher->sends, 1);
  EXPECT_TRUE(watcher->sections.empty()) << "sending does not choose a group";
  ASSERT_ACTS(ui::tapText("g1", bar.get()));
  EXPECT_EQ(watcher->sections, (std::vector<long>{1}));
  // A tag that names no group (a button made by hand) reports nothing.
  auto stray = bar->cratedButton();
  stray->setTag(7);
  bar->sectionButtonClicked(*stray);
  EXPECT_EQ(watcher->sections.size(), 1u);
}

}  // namespace
