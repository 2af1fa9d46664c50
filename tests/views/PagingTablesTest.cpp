/*
 * Checks the list views built on the platform table view: the paging table that shows a centred
 * no-result picture while it has no rows, the tables that put a no-result view behind an empty
 * first section, a fixed list of texts, and a cell built from its layout resource. Each test adds
 * the view to the fixture's window, drives it through its reload calls, and reads back frames,
 * images and hidden flags. The fixture owns one Rows source, so a test changes what a table sees
 * by assigning counts before the next reload.
 */
#include <gtest/gtest.h>

#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"
#include "views/DYDataTable.h"
#include "views/FindNoResultView.h"
#include "views/FindTableView.h"
#include "views/RefreshTableView.h"
#include "views/TableViewCellUtils.h"

namespace {

using ui::Rect;

// Data source whose sections and row counts come straight from counts; it starts with one empty
// section, and each cell is a bare new cell because the tests only look at counts and frames.
struct Rows : ui::TableViewDataSource {
  std::vector<long> counts{0};
  long numberOfSectionsInTableView(ui::TableView&) override { return static_cast<long>(counts.size()); }
  // Relies on the table asking only for sections below the count given by
  // numberOfSectionsInTableView.
  long numberOfRowsInSection(ui::TableView&, long s) override { return counts[static_cast<size_t>(s)]; }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
    return std::make_shared<ui::TableViewCell>();
  }
};

class PagingTablesTest : public velmo_test::UiTest {
 protected:
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

TEST_F(PagingTablesTest, AnEmptyPlainRefreshTableShowsItsCentredPictureAndOneRowHidesIt) {
  auto table = std::make_shared<RefreshTableView>(Rect(0, 64, 320, 400));
  table->setDataSource(rows);
  window->addSubview(table);
  // Defaults of a fresh table before any load: paging starts at page 1 with 20 rows a page and
  // nothing loaded.
  EXPECT_EQ(table->pageIndex(), 1);
  EXPECT_EQ(table->pageSize(), 20);
  EXPECT_FALSE(table->isDataLoaded());
  EXPECT_TRUE(table->lastArray().empty());
  EXPECT_TRUE(table->backgroundColor().isClear());
  ASSERT_TRUE(table->tableFooterView()) << "no separators below the last row";
  EXPECT_EQ(table->backgroundView(), nullptr) << "made on first use";

  // The first reload with zero rows creates the background view, sized to the table's bounds of
  // 320 x 400, and puts the picture in it.
  table->reloadTableView();
  ASSERT_EQ(table->backgroundView(), table->bgView());
  EXPECT_EQ(table->bgView()->frame(), Rect(0, 0, 320, 400));
  // The picture is centred in the 320 x 400 background: (320 - 210) / 2 = 55 across and (400 -
  // 210) / 2 = 95 down.
  EXPECT_EQ(table->noResultImageView()->frame(), Rect(55, 95, 210, 210));
  EXPECT_EQ(table->noResultImageView()->image(), ui::Image::named("bg_nomessage"));
  EXPECT_FALSE(table->noResultImageView()->isHidden());
  // The picture is also listed in the screen description under its image name.
  EXPECT_NE(ui::describe().find("[bg_nomessage"), std::string::npos);

  rows->counts = {1};
  table->reloadTableView();
  EXPECT_TRUE(table->noResultImageView()->isHidden());
  // The screen deleted the last row itself: the picture comes back without a reload.
  table->refreshTable(0);
  EXPECT_FALSE(table->noResultImageView()->isHidden());
  // setupBackgroundImage swaps the image of the picture view that already exists.
  table->setupBackgroundImage("no_network");
  EXPECT_EQ(table->noResultImageView()->image(), ui::Image::named("no_network"));
}

TEST_F(PagingTablesTest, AGroupedRefreshTableShowsThePictureOnlyWhenTold) {
  // A grouped table gets no footer view, and its reload does not show the picture; only
  // refreshTable(0) does.
  auto table = std::make_shared<RefreshTableView>(Rect(0, 0, 320, 300), ui::TableViewStyle::Grouped);
  table->setDataSource(rows);
  window->addSubview(table);
  EXPECT_EQ(table->tableFooterView(), nullptr);
  // The offset is set before the background is first needed, so its frame takes the scrolled
  // bounds with origin y 30.
  table->setContentOffset({0, 30});
  table->reloadTableView();
  EXPECT_EQ(table->backgroundView(), nullptr);
  table->refreshTable(0);
  EXPECT_EQ(table->bgView()->frame(), Rect(0, 30, 320, 300)) << "the bounds when it was first needed";
  EXPECT_FALSE(table->noResultImageView()->isHidden());
}

TEST_F(PagingTablesTest, ADYTableShowsItsNoResultViewWhileItsFirstSectionIsEmpty) {
  auto table = std::make_shared<DYTableView>(Rect(0, 0, 320, 300));
  table->setDataSource(rows);
  window->addSubview(table);
  table->reloadTable();
  EXPECT_EQ(table->backgroundView(), nullptr) << "no view to show";
  auto empty = std::make_shared<ui::View>();
  table->setNoResultView(empty);
  struct Case {
    std::vector<long> counts;
    bool shown;
  };
  // Counts per section and whether the no-result view is shown: only the first section decides,
  // and a table with no sections counts as empty.
  const std::vector<Case> cases = {{{}, true}, {{0}, true}, {{0, 3}, true}, {{2}, false}, {{1, 0}, false}};
  for (const auto& c : cases) {
    rows->counts = c.counts;
    table->reloadTable();
    EXPECT_EQ(table->backgroundView() == empty, c.shown) << c.counts.size();
  }

  auto find = std::make_shared<FindTableView>(Rect(0, 0, 320, 300));
  // A FindTableView comes with a FindNoResultView already set as its no-result view.
  ASSERT_NE(std::dynamic_pointer_cast<FindNoResultView>(find->noResultView()), nullptr);
  find->setDataSource(rows);
  window->addSubview(find);
  rows->counts = {};
  find->reloadTable();
  EXPECT_NE(ui::findByText("附近暂时没有内容哦"), nullptr);
}

TEST_F(PagingTablesTest, ADataTableShowsItsTextsInAStillList) {
  auto data = std::make_shared<DYDataTable>(Rect(0, 0, 320, 200), std::vector<std::string>{"男", "女"});
  const auto& table = data->tableView();
  EXPECT_EQ(table, data->tableView()) << "made once";
  EXPECT_FALSE(table->isScrollEnabled());
  window->addSubview(table);
  // Rows are 30 points high, so row 1 starts at y 30.
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), Rect(0, 30, 320, 30));
  auto cell = table->cellForRowAtIndexPath({0, 1});
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->textLabel()->text(), "女");
  EXPECT_EQ(cell->textLabel()->font(), ui::Font::systemFont(15));
  ASSERT_ACTS(ui::selectRow(*table, {0, 0}));
  // A selected row is deselected straight away, so nothing stays selected.
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt) << "deselected at once";

  // An empty text list still builds a table, with no rows and scrolling off.
  auto none = std::make_shared<DYDataTable>(Rect(0, 0, 320, 200), std::vector<std::string>{});
  EXPECT_EQ(none->tableView()->numberOfRowsInSection(0), 0);
  EXPECT_FALSE(none->tableView()->isScrollEnabled());
}

TEST_F(PagingTablesTest, ACellFromItsLayoutResourceIsBuiltAndToldSo) {
  struct FriendCell : ui::TableViewCell {
    FriendCell() : TableViewCell(ui::TableViewCellStyle::Default, "friendCell") {}
    void awakeFromNib() override { awoken = true; }
    bool awoken = false;
  };
  // cellFromNib builds the cell from its layout resource and calls awakeFromNib on it; the reuse
  // identifier is the one the cell's constructor gives.
  auto cell = table_view_cell_utils::cellFromNib<FriendCell>();
  EXPECT_TRUE(cell->awoken);
  EXPECT_EQ(cell->reuseIdentifier(), "friendCell");
}

}  // namespace
