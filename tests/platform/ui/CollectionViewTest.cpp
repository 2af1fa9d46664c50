/*
 * Checks the collection view's flow layout, cell reuse and selection against a Grid that is both
 * the view's data source and its delegate. Grid answers section and item counts from `counts` and
 * logs each cell request and selection change in `calls`. The cell factory that make() registers
 * counts freshly built cells in `made`, so a test can tell new cells from reused ones. make()
 * wires a view to the fixture's grid and adds it to the window, and each test sets grid->counts
 * before calling it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"

namespace {

using std::chrono::milliseconds;
using ui::IndexPath;
using ui::Rect;

struct Grid : ui::CollectionViewDataSource, ui::CollectionViewDelegate {
  // One section of one item unless a test replaces it.
  std::vector<long> counts{1};
  std::vector<std::string> calls;
  int made = 0;

  long numberOfSectionsInCollectionView(ui::CollectionView&) override { return static_cast<long>(counts.size()); }
  long numberOfItemsInSection(ui::CollectionView&, long s) override { return counts[static_cast<size_t>(s)]; }
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& view,
                                                                 const IndexPath& p) override {
    calls.push_back("cell " + ui::toString(p));
    // Every cell comes through the reuse queue under "emotion", the identifier make() registers a
    // factory for.
    return view.dequeueReusableCellWithReuseIdentifier("emotion", p);
  }
  void didSelectItemAtIndexPath(ui::CollectionView&, const IndexPath& p) override {
    calls.push_back("select " + ui::toString(p));
  }
  void didDeselectItemAtIndexPath(ui::CollectionView&, const IndexPath& p) override {
    calls.push_back("deselect " + ui::toString(p));
  }
};

class CollectionViewTest : public velmo_test::UiTest {
 protected:
  std::shared_ptr<ui::CollectionView> make(Rect frame, std::shared_ptr<ui::CollectionViewFlowLayout> layout) {
    auto view = std::make_shared<ui::CollectionView>(frame, std::move(layout));
    // The factory runs only when the queue has no cell to hand back, so `made` counts cells built
    // rather than cells shown.
    view->registerClass("emotion", [this] {
      ++grid->made;
      return std::make_shared<ui::CollectionViewCell>();
    });
    view->setDataSource(grid);
    view->setDelegate(grid);
    window->addSubview(view);
    return view;
  }
  std::shared_ptr<Grid> grid = std::make_shared<Grid>();
};

TEST_F(CollectionViewTest, AVerticalFlowSpreadsFullRowsAndKeepsTheirSpacingOnTheLastRow) {
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->setItemSize({60, 40});
  layout->setMinimumInteritemSpacing(10);
  layout->setMinimumLineSpacing(5);
  layout->setSectionInset({10, 10, 20, 10});
  grid->counts = {6, 1};
  auto view = make({0, 0, 300, 400}, layout);
  // 280 points across: four items fit; a full row spreads its 40 spare points over three gaps.
  EXPECT_EQ(view->frameForItemAtIndexPath({0, 0}), Rect(10, 10, 60, 40));
  // Item 3 sits at 10 + 3 × (60 + 40/3) = 230 and ends flush at the right inset, 290.
  EXPECT_EQ(view->frameForItemAtIndexPath({0, 3}), Rect(230, 10, 60, 40));
  const Rect last = view->frameForItemAtIndexPath({0, 5});
  // The last row's second item keeps the full rows' 13⅓-point gap, not the 10-point minimum.
  EXPECT_NEAR(last.x(), 10 + 60 + 40.0 / 3, 1e-9);
  EXPECT_EQ(last.y(), 10 + 40 + 5);
  // The section's bottom inset, then the next one's top inset.
  EXPECT_EQ(view->frameForItemAtIndexPath({1, 0}), Rect(10, 95 + 20 + 10, 60, 40));
  // Height is 125 for the second section's top, plus 40 for its item, plus its 20-point bottom
  // inset: 185.
  EXPECT_EQ(view->contentSize(), (ui::Size{300, 125 + 40 + 20}));
  // Section 1 has only one item, so index 1 gives the empty Rect.
  EXPECT_EQ(view->frameForItemAtIndexPath({1, 1}), Rect());
  // The point (240, 20) lies inside item 3's frame, which runs from x 230 to 290.
  EXPECT_EQ(view->indexPathForItemAtPoint({240, 20}), IndexPath({0, 3}));
}

TEST_F(CollectionViewTest, AHorizontalPagedGridTurnsItsPagesAndReusesItsCells) {
  // The emotion panel's grid: columns of 60 × 60 items, four columns per 320-point page.
  const double w = 320;
  // floor(320 / 72) = 4 columns, and spacing = 320 / 4 − 60 = 20, so each column plus its share of
  // spacing is exactly a quarter page.
  const double columns = std::floor(w / 72);
  const double spacing = w / columns - 60;
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
  layout->setItemSize({60, 60});
  layout->setMinimumLineSpacing(spacing);
  // Half the spacing on each side puts the columns at x 10, 90, 170 and 250, and the fifth at 330.
  layout->setSectionInset({10, spacing / 2, 0, spacing / 2});
  grid->counts = {20};
  auto view = make({0, 0, w, 142}, layout);
  view->setPagingEnabled(true);
  // Two 60-point items take 120 of the 142 − 10 = 132 points, and the 12 left over go between
  // them: 10 + 60 + 12 = 82.
  EXPECT_EQ(view->frameForItemAtIndexPath({0, 1}), Rect(10, 82, 60, 60)) << "down the column first";
  EXPECT_EQ(view->frameForItemAtIndexPath({0, 8}), Rect(w + 10, 10, 60, 60)) << "the fifth column starts page 2";
  // 20 items in columns of two make 10 columns: 10 + 10 × 60 + 9 × 20 + 10 = 800, which is 2.5
  // pages.
  EXPECT_EQ(view->contentSize(), (ui::Size{w * 2.5, 142}));

  // Four columns of two items fill the first page.
  EXPECT_EQ(view->visibleCells().size(), 8u);
  EXPECT_EQ(grid->made, 8);
  ASSERT_ACTS(ui::drag(*view, {100, 0}, {-400, 0}));
  app.advance(milliseconds(300));
  // The 400-point drag ends with paging settled on exactly one page's offset.
  EXPECT_EQ(view->contentOffset(), (ui::Point{w, 0}));
  EXPECT_EQ(view->indexPathsForVisibleItems().front(), IndexPath({0, 8}));
  EXPECT_EQ(grid->made, 8) << "the second page's items come back from the reuse queue";
  // Eight cell requests for each page.
  EXPECT_EQ(grid->calls.size(), 16u);
}

TEST_F(CollectionViewTest, ATapSelectsTheItemAndTheOneBeforeItIsDeselectedFirst) {
  grid->counts = {3};
  auto view = make({0, 0, 320, 200}, nullptr);
  ASSERT_ACTS(ui::selectItem(*view, {0, 1}));
  ASSERT_ACTS(ui::selectItem(*view, {0, 2}));
  // Drops the three cell requests that come before the first selection.
  grid->calls.erase(grid->calls.begin(), grid->calls.begin() + 3);
  EXPECT_EQ(grid->calls, (std::vector<std::string>{"select [0,1]", "deselect [0,1]", "select [0,2]"}));
  EXPECT_TRUE(view->cellForItemAtIndexPath({0, 2})->isSelected());
  EXPECT_FALSE(view->cellForItemAtIndexPath({0, 1})->isSelected());
  // With selection off, the tap below still acts but reaches no delegate method.
  view->setAllowsSelection(false);
  grid->calls.clear();
  ASSERT_ACTS(ui::selectItem(*view, {0, 0}));
  EXPECT_TRUE(grid->calls.empty());
  // A three-item section has no item 7, so the action fails.
  EXPECT_FALSE(ui::selectItem(*view, {0, 7}).ok);
}

}  // namespace
