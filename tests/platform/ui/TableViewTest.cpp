/*
 * Exercises the table view against data sources that log each question they are asked, so the
 * tests can check which callbacks the table makes, in what order, and where it places rows,
 * headers, footers, cells and its section index. The attach helper builds a table over a
 * Rows-derived source that acts as both data source and delegate, and adds it to the test window.
 * Tests then drive the table through code calls or simulated touches. They compare the logs,
 * offsets and frames with values worked out from row heights: 44 for plain Rows as the expected
 * sizes show, and 50 for TallRows. The drawing checks render the window and count dark or light
 * pixels in given regions.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Process.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "support/DrawnInk.h"
#include "support/UiTest.h"

namespace {

using std::chrono::milliseconds;
using ui::IndexPath;
using ui::Point;
using ui::Rect;

// Formats a path the way the logs expect it, for example section 1 row 0 as "[1,0]", so logged
// calls can be compared as plain strings.
std::string at(const IndexPath& p) { return ui::toString(p); }

// Rows of texts by section, answering as a screen would and writing down every question and report.
struct Rows : ui::TableViewDataSource, ui::TableViewDelegate {
  std::vector<std::vector<std::string>> sections;
  // Every callback appends one entry here, in the order the table makes it. Tests clear it between
  // steps and compare it whole.
  std::vector<std::string> calls;
  // made and reused count fresh cells against cells taken from the table's reuse pool, which is
  // how the reuse test proves cells were recycled.
  int made = 0;
  int reused = 0;

  long numberOfSectionsInTableView(ui::TableView&) override {
    calls.push_back("sections");
    return static_cast<long>(sections.size());
  }
  long numberOfRowsInSection(ui::TableView&, long s) override {
    calls.push_back("rows " + std::to_string(s));
    return static_cast<long>(sections[static_cast<size_t>(s)].size());
  }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const IndexPath& p) override {
    calls.push_back("cell " + at(p));
    // Alternates the reuse identifier by row parity, so a recycled cell must come back under the
    // identifier it was made with, which the reuse test checks row by row.
    const std::string id = p.row % 2 == 0 ? "even" : "odd";
    auto cell = table.dequeueReusableCellWithIdentifier(id);
    if (cell) {
      ++reused;
    } else {
      ++made;
      cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, id);
    }
    // Sets the text on fresh and reused cells alike, so a recycled cell never shows its previous
    // row's text.
    cell->textLabel()->setText(sections[static_cast<size_t>(p.section)][static_cast<size_t>(p.row)]);
    return cell;
  }
  void willDisplayCell(ui::TableView&, ui::TableViewCell&, const IndexPath& p) override {
    calls.push_back("display " + at(p));
  }
  void didSelectRowAtIndexPath(ui::TableView&, const IndexPath& p) override { calls.push_back("select " + at(p)); }
  void didDeselectRowAtIndexPath(ui::TableView&, const IndexPath& p) override { calls.push_back("deselect " + at(p)); }
};

// The same rows with heights of their own.
struct TallRows : Rows, ui::TableViewRowHeights {
  // Gives every row a height of 50 and logs each query, so tests can see which rows the table
  // measures and when.
  double heightForRowAtIndexPath(ui::TableView&, const IndexPath& p) override {
    calls.push_back("height " + at(p));
    return 50;
  }
};

// Builds count texts, each the prefix followed by its index counting from 0; for example ("行", 3)
// gives 行0, 行1 and 行2.
std::vector<std::string> numbered(const std::string& prefix, int count) {
  std::vector<std::string> rows;
  rows.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) rows.push_back(prefix + std::to_string(i));
  return rows;
}

class TableViewTest : public velmo_test::UiTest {
 protected:
  template <class Source = Rows>
  std::shared_ptr<Source> attach(const std::vector<std::vector<std::string>>& sections, Rect frame = {0, 0, 320, 220}) {
    auto source = std::make_shared<Source>();
    source->sections = sections;
    table = std::make_shared<ui::TableView>(frame);
    table->setDataSource(source);
    table->setDelegate(source);
    window->addSubview(table);
    return source;
  }
  // Reads the texts of the visible rows through the table's own cellForRowAtIndexPath, which
  // returns the cell already on screen without asking the data source again.
  std::vector<std::string> shownTexts() {
    std::vector<std::string> texts;
    for (const auto& path : table->indexPathsForVisibleRows()) {
      texts.push_back(table->cellForRowAtIndexPath(path)->textLabel()->text());
    }
    return texts;
  }
  std::shared_ptr<ui::TableView> table;
};

TEST_F(TableViewTest, TheTableAsksForCountsAndHeightsAtOnceAndForVisibleCellsAtLayoutInOrder) {
  auto rows = attach<TallRows>({{"甲", "乙"}, {"丙", "丁", "戊"}}, {0, 0, 320, 200});
  // The expected log shows that a reload asks for section and row counts and every row height at
  // once, even for row [1,2] below the 200-point bounds. No cells are requested yet, which is why
  // contentSize is already 5 × 50 = 250.
  table->reloadData();
  EXPECT_EQ(rows->calls, (std::vector<std::string>{"sections", "rows 0", "height [0,0]", "height [0,1]", "rows 1",
                                                   "height [1,0]", "height [1,1]", "height [1,2]"}));
  EXPECT_EQ(table->contentSize(), (ui::Size{320, 250}));
  rows->calls.clear();
  // Layout asks only for rows that reach into the bounds, each cell followed by its display
  // report. Row [1,2] starts at 200, which equals the height, so it is left out and stays without
  // a cell.
  table->layoutIfNeeded();
  EXPECT_EQ(rows->calls, (std::vector<std::string>{"cell [0,0]", "display [0,0]", "cell [0,1]", "display [0,1]",
                                                   "cell [1,0]", "display [1,0]", "cell [1,1]", "display [1,1]"}));
  EXPECT_EQ(table->cellForRowAtIndexPath({1, 1})->frame(), Rect(0, 150, 320, 50));
  EXPECT_EQ(table->cellForRowAtIndexPath({1, 2}), nullptr) << "below the bounds: not asked for";

  // A person's taps: selecting another row deselects the first, and the delegate hears of that first.
  rows->calls.clear();
  // Taps select [1,0], then the tap on the text of row [0,0] deselects it before selecting [0,0],
  // so the log reads select, deselect, select.
  ASSERT_ACTS(ui::selectRow(*table, {1, 0}));
  ASSERT_ACTS(ui::tapText("甲"));
  EXPECT_EQ(rows->calls, (std::vector<std::string>{"select [1,0]", "deselect [1,0]", "select [0,0]"}));
  EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath({0, 0}));
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 0})->isSelected());
  EXPECT_FALSE(table->cellForRowAtIndexPath({1, 0})->isSelected());
  // Code selects and deselects without a word to the delegate; a row off screen cannot be tapped.
  rows->calls.clear();
  // Selection made in code changes the table's state but logs nothing, so the delegate callbacks
  // come only from touches.
  table->selectRowAtIndexPath(IndexPath{1, 1}, false, ui::TableViewScrollPosition::None);
  table->deselectRowAtIndexPath({1, 1}, false);
  EXPECT_TRUE(rows->calls.empty());
  // Row [1,2] has no cell at layout, so there is nothing to touch and the action reports failure.
  EXPECT_FALSE(ui::selectRow(*table, {1, 2}).ok);
  table->setAllowsSelection(false);
  // With selection turned off the touch itself still succeeds, but no select call is logged.
  ASSERT_ACTS(ui::selectRow(*table, {1, 1}));
  EXPECT_TRUE(rows->calls.empty());
}

TEST_F(TableViewTest, MultipleSelectionTogglesRows) {
  auto rows = attach({numbered("行", 3)});
  table->setAllowsMultipleSelection(true);
  ASSERT_ACTS(ui::selectRow(*table, {0, 0}));
  ASSERT_ACTS(ui::selectRow(*table, {0, 2}));
  // In multiple selection a second tap on a selected row deselects it rather than reselecting it,
  // so only [0,2] stays selected.
  ASSERT_ACTS(ui::selectRow(*table, {0, 0}));
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 2}}));
  // Earlier entries are data-source questions from layout, so only the last three, the delegate
  // reports, are compared.
  rows->calls.erase(rows->calls.begin(), rows->calls.end() - 3);
  EXPECT_EQ(rows->calls, (std::vector<std::string>{"select [0,0]", "select [0,2]", "deselect [0,0]"}));
}

TEST_F(TableViewTest, CellsLeavingTheBoundsAreReusedByTheirIdentifier) {
  // At the default height of 44 the 220-point frame shows exactly rows 0 to 4, so five cells are
  // made.
  auto rows = attach({numbered("行", 100)});
  EXPECT_EQ(shownTexts(), (std::vector<std::string>{"行0", "行1", "行2", "行3", "行4"}));
  EXPECT_EQ(rows->made, 5);
  auto second = table->cellForRowAtIndexPath({0, 1});

  // A small scroll keeps the cells of the rows that stay.
  table->setContentOffset({0, 22});
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), second);
  EXPECT_EQ(shownTexts().back(), "行5");

  // The expected rows 10 to 14, exactly five, imply the drag ends at offset 440, ten rows of 44.
  // The five rows split into three even and two odd, and all of them come from the six cells of
  // rows 0 to 5 in the pool, so none is made.
  ASSERT_ACTS(ui::drag(*table, {0, 440}));
  EXPECT_EQ(shownTexts(), (std::vector<std::string>{"行10", "行11", "行12", "行13", "行14"}));
  EXPECT_EQ(rows->made, 6) << "one more for the row that showed at offset 22";
  EXPECT_EQ(rows->reused, 5);
  for (const auto& path : table->indexPathsForVisibleRows()) {
    EXPECT_EQ(table->cellForRowAtIndexPath(path)->reuseIdentifier(), path.row % 2 == 0 ? "even" : "odd");
  }
  // Cells off screen are out of the tree; what a person sees is the visible rows.
  EXPECT_EQ(table->visibleCells().size(), 5u);
  EXPECT_EQ(ui::findByText("行0"), nullptr);
  EXPECT_NE(ui::findByText("行12"), nullptr);
  // Points are in content coordinates: y = 540 falls in row 12, which spans 528 to 572.
  EXPECT_EQ(table->indexPathForRowAtPoint({10, 440 + 100}), IndexPath({0, 12}));
}

TEST_F(TableViewTest, InsertedAndDeletedRowsKeepTheirCellsAndSelectionAndTheOffsetTheCallerSets) {
  auto rows = attach({numbered("新", 10)});
  auto firstCell = table->cellForRowAtIndexPath({0, 0});
  // Selecting row 1 before the insert lets the test check that the selection moves with its row.
  table->selectRowAtIndexPath(IndexPath{0, 1}, false, ui::TableViewScrollPosition::None);

  // Older rows above, with the offset moved down by their height so that what was read stays in place.
  rows->sections[0].insert(rows->sections[0].begin(), {"旧0", "旧1", "旧2"});
  const Point before = table->contentOffset();
  table->beginUpdates();
  // Inserting inside begin/end and moving the offset there by 3 × 44 = 132 keeps the former first
  // row at the top of the screen. Its cell is kept, now at index 3 with frame y = 132, and the
  // selection shifts from row 1 to row 4.
  table->insertRowsAtIndexPaths({{0, 0}, {0, 1}, {0, 2}}, ui::TableViewRowAnimation::None);
  table->setContentOffset({before.x, before.y + 3 * 44});
  table->endUpdates();
  EXPECT_EQ(table->contentOffset(), (Point{0, 132}));
  EXPECT_EQ(table->contentSize().height, 13 * 44);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 3}), firstCell);
  EXPECT_EQ(firstCell->frame(), Rect(0, 132, 320, 44));
  EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath({0, 4}));
  // The table records one entry per insert or delete call, with the animation asked for, which
  // lets the test see the animation without watching it.
  ASSERT_EQ(table->updates().size(), 1u);
  EXPECT_EQ(table->updates()[0].kind, ui::TableView::Update::Kind::InsertRows);
  EXPECT_EQ(table->updates()[0].animation, ui::TableViewRowAnimation::None);

  // Deleting the selected row ends its selection; the rows below move up with their cells.
  auto below = table->cellForRowAtIndexPath({0, 5});
  // The data is changed before the delete call, so the count the table reads afterwards, 12,
  // agrees with the update.
  rows->sections[0].erase(rows->sections[0].begin() + 4);
  // Deletes outside begin/end. Row 4 is the selected one, so the selection becomes empty, and the
  // cell that was at row 5 moves up to row 4.
  table->deleteRowsAtIndexPaths({{0, 4}}, ui::TableViewRowAnimation::Left);
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 4}), below);
  EXPECT_EQ(table->updates().back().animation, ui::TableViewRowAnimation::Left);
  EXPECT_EQ(table->numberOfRowsInSection(0), 12);
}

TEST_F(TableViewTest, AnUpdateThatDoesNotMatchTheDataSourceReloadsTheTableAndSaysSo) {
  auto rows = attach({numbered("行", 3)});
  // Layout first, so cells exist when the bad updates arrive.
  table->layoutIfNeeded();
  app.process().console().startCapture();
  // Neither update matches the data source, which still has three rows. Each one logs a line to
  // the console and makes the table reload from the source, which leaves three rows shown.
  table->insertRowsAtIndexPaths({{0, 3}}, ui::TableViewRowAnimation::Fade);  // the data did not grow
  table->deleteRowsAtIndexPaths({{0, 7}}, ui::TableViewRowAnimation::Fade);  // no such row
  auto lines = app.process().console().captured();
  app.process().console().stopCapture();
  // One console line per rejected update.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("do not match"), std::string::npos);
  EXPECT_EQ(table->numberOfRowsInSection(0), 3);
  EXPECT_EQ(shownTexts(), (std::vector<std::string>{"行0", "行1", "行2"}));
}

TEST_F(TableViewTest, HeadersFootersAndTheTablesOwnViewsTakeTheirPlaceAboveAndBelowTheRows) {
  // Section 0 gets a text header and section 1 a footer view. The footer's own 80-point frame is
  // not used as its height, as the rect check below shows.
  struct Titled : Rows {
    std::optional<std::string> titleForHeaderInSection(ui::TableView&, long s) override {
      return s == 0 ? std::optional<std::string>("A") : std::nullopt;
    }
    std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView&, long s) override {
      return s == 1 ? std::make_shared<ui::View>(Rect(0, 0, 320, 80)) : nullptr;
    }
  };
  auto rows = attach<Titled>({{"a0", "a1"}, {"b0"}, {}}, {0, 0, 320, 400});
  auto header = std::make_shared<ui::View>(Rect(0, 0, 100, 30));
  table->setTableHeaderView(header);
  table->setTableFooterView(std::make_shared<ui::View>(Rect(0, 0, 320, 5)));
  table->reloadData();
  // The table header takes 0 to 30, so section 0's header sits at 30 with the default height of
  // 22. Its rows follow at 52 and 96, and the section ends at 140.
  EXPECT_EQ(table->rectForHeaderInSection(0), Rect(0, 30, 320, 22));
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), Rect(0, 96, 320, 44));
  // Section 1 has no header, so its row takes 140 to 184 and its footer view gets the default 22,
  // from 184 to 206.
  EXPECT_EQ(table->rectForFooterInSection(1), Rect(0, 184, 320, 22)) << "a view without a height: the default";
  // An empty section with no header or footer takes no height. The table footer of 5 then ends the
  // content at 211.
  EXPECT_EQ(table->rectForSection(2), Rect(0, 206, 320, 0));
  EXPECT_EQ(table->contentSize().height, 211);
  table->layoutIfNeeded();
  // The header view is stretched to the table's full width of 320 but keeps its own height of 30.
  EXPECT_EQ(header->frame(), Rect(0, 0, 320, 30));
  EXPECT_EQ(table->tableFooterView()->frame(), Rect(0, 206, 320, 5));
  EXPECT_NE(ui::findByText("A"), nullptr);

  // Grouped sections keep a gap where they have no header or footer.
  auto grouped = std::make_shared<ui::TableView>(Rect(0, 0, 320, 400), ui::TableViewStyle::Grouped);
  auto groupedRows = std::make_shared<Rows>();
  groupedRows->sections = {{"x"}, {"y"}};
  grouped->setDataSource(groupedRows);
  EXPECT_EQ(grouped->rectForRowAtIndexPath({1, 0}), Rect(0, 10 + 44 + 10 + 10, 320, 44));
}

TEST_F(TableViewTest, ScrollingToARowPlacesItAsAskedWithinTheContentsRange) {
  auto rows = attach({numbered("行", 20)}, {0, 0, 320, 220});
  // The top inset of 64 lowers the smallest offset to -64, and the cases below measure positions
  // within the 156 points left below it.
  table->setContentInset({64, 0, 0, 0});
  struct Case {
    IndexPath row;
    ui::TableViewScrollPosition position;
    double y;
  };
  // Twenty rows of 44 make 880 of content, so the largest offset is 880 − 220 = 660. Row 10 spans
  // 440 to 484: Top puts its top just under the inset (376), Bottom puts its bottom at the frame's
  // bottom (264), and Middle centres its midpoint 462 in the 156 points below the inset (462 − 64
  // − 78 = 320).
  const std::vector<Case> cases = {
      {{0, 10}, ui::TableViewScrollPosition::Top, 440 - 64},
      {{0, 10}, ui::TableViewScrollPosition::Bottom, 484 - 220},
      {{0, 10}, ui::TableViewScrollPosition::Middle, 462 - 64 - 78},
      {{0, 19}, ui::TableViewScrollPosition::Top, 880 - 220},  // held by the end
      {{0, 0}, ui::TableViewScrollPosition::Bottom, -64},      // held by the inset at the top
  };
  for (const auto& c : cases) {
    table->scrollToRowAtIndexPath(c.row, c.position, false);
    EXPECT_EQ(table->contentOffset().y, c.y) << at(c.row) << " " << static_cast<int>(c.position);
  }
  // Without a position: only as far as brings the row into the part below the inset.
  table->setContentOffset({0, 0});
  table->scrollToRowAtIndexPath({0, 2}, ui::TableViewScrollPosition::None, false);
  EXPECT_EQ(table->contentOffset().y, 0);
  table->scrollToRowAtIndexPath({0, 6}, ui::TableViewScrollPosition::None, false);
  EXPECT_EQ(table->contentOffset().y, 308 - 220);
  // From offset 200 the part below the inset starts at 264. Row 2 lies above it, so the offset
  // becomes its top minus the inset, 24. The offset stays 24 for the row that does not exist.
  table->setContentOffset({0, 200});
  table->scrollToRowAtIndexPath({0, 2}, ui::TableViewScrollPosition::None, false);
  EXPECT_EQ(table->contentOffset().y, 88 - 64);
  table->scrollToRowAtIndexPath({0, 40}, ui::TableViewScrollPosition::Top, false);
  EXPECT_EQ(table->contentOffset().y, 24) << "no such row: nothing moves";
}

TEST_F(TableViewTest, ASwipedRowShowsItsDeleteButtonAndATapOnItCommitsTheDeletion) {
  struct Deletable : Rows, ui::TableViewCommitEditing {
    // Commits a delete by removing the text from the data first and then deleting the row, so the
    // count the table reads afterwards matches.
    void commitEditingStyle(ui::TableView& t, ui::TableViewCellEditingStyle style, const IndexPath& p) override {
      calls.push_back(std::string(style == ui::TableViewCellEditingStyle::Delete ? "delete " : "? ") + at(p));
      sections[static_cast<size_t>(p.section)].erase(sections[static_cast<size_t>(p.section)].begin() + p.row);
      t.deleteRowsAtIndexPaths({p}, ui::TableViewRowAnimation::Left);
    }
    // Row 0 refuses editing, so a swipe on it fails.
    bool canEditRowAtIndexPath(ui::TableView&, const IndexPath& p) override { return p.row != 0; }
  };
  auto rows = attach<Deletable>({{"置顶", "会话1", "会话2"}});
  EXPECT_FALSE(ui::swipeToDelete(*table, {0, 0}).ok) << "a row that cannot be edited";
  ASSERT_ACTS(ui::swipeToDelete(*table, {0, 1}));
  auto cell = table->cellForRowAtIndexPath({0, 1});
  ASSERT_NE(cell->deleteConfirmationButton(), nullptr);
  cell->layoutIfNeeded();
  // The delete button narrows the content view by its own width.
  EXPECT_EQ(cell->contentView()->frame().width(), 320 - cell->deleteConfirmationButton()->frame().width());
  // A tap elsewhere only hides the button.
  rows->calls.clear();
  // While the button shows, a tap on another row only hides it, and the delegate hears of no
  // selection.
  ASSERT_ACTS(ui::selectRow(*table, {0, 2}));
  EXPECT_EQ(cell->deleteConfirmationButton(), nullptr);
  EXPECT_TRUE(rows->calls.empty());

  ASSERT_ACTS(ui::swipeToDelete(*table, {0, 2}));
  // Taps the revealed button by its title text. The source is called with the Delete style for
  // [0,2] and removes that row.
  ASSERT_ACTS(ui::tapText("删除"));
  EXPECT_EQ(rows->calls.front(), "delete [0,2]");
  EXPECT_EQ(shownTexts(), (std::vector<std::string>{"置顶", "会话1"}));

  // Without a data source that commits, nothing can be swiped away.
  auto plain = attach({{"行"}});
  EXPECT_FALSE(ui::swipeToDelete(*table, {0, 0}).ok);
}

TEST_F(TableViewTest, TheSectionIndexShowsItsLettersAndATouchBringsTheirSectionToTheTop) {
  struct Indexed : Rows {
    std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView&) override { return {"#", "A", "B"}; }
  };
  auto rows = attach<Indexed>({numbered("#", 2), numbered("A", 3), numbered("B", 6)});
  // The index strip takes the right-most 15 points of the table, for the full 220 of its height,
  // and lists the titles in order.
  EXPECT_NE(ui::describe().find("TableIndexView (305,0,15,220) \"# A B\""), std::string::npos) << ui::describe();
  // Section B starts after 2 + 3 rows, at 5 × 44 = 220, which is within the largest offset of 11 ×
  // 44 − 220 = 264.
  ASSERT_ACTS(ui::touchSectionIndex(*table, "B"));
  EXPECT_EQ(table->contentOffset().y, 5 * 44);
  // The strip's frame is in the table's scrolled bounds, so it moves down with the offset and
  // stays in view.
  EXPECT_NE(ui::describe().find("TableIndexView (305,220,15,220)"), std::string::npos) << "stays on screen";
  EXPECT_FALSE(ui::touchSectionIndex(*table, "Z").ok);
}

// As the phone draws it: the letters in a short column at a fixed pitch in the middle of the table's height, not
// spread over it; a tap or a drag on the strip takes the letter nearest the finger, the first above the column
// and the last below it.
TEST_F(TableViewTest, TheSectionIndexStandsInACentredColumnAtAFixedPitchAndATouchTakesTheLetterUnderTheFinger) {
  struct Indexed : Rows {
    std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView&) override {
      // Five titles for five sections. Sections 3 and 4 start at 264 and 352, while the largest
      // offset is 16 × 44 − 440 = 264.
      return {"#", "A", "L", "M", "T"};
    }
  };
  auto rows = attach<Indexed>(
      {numbered("#", 1), numbered("A", 2), numbered("L", 3), numbered("M", 2), numbered("T", 8)}, {0, 0, 320, 440});
  table->setSectionIndexColor(ui::Color::rgb255(107, 107, 107));
  const auto picture = ui::render(*window);
  // Collects the vertical runs of dark ink down the strip, one per drawn letter, as (start, end)
  // pairs whose midpoints the checks below use.
  const auto letters = velmo_test::inkRowRuns(*picture, {306, 24, 14, 416}, velmo_test::darkerThan(0.6), 2);
  ASSERT_EQ(letters.size(), 5u) << "one mark per letter";
  const double pitch = ui::TableView::kSectionIndexPitch;
  for (size_t i = 1; i < letters.size(); ++i) {
    // Compares the midpoints of neighbouring runs, which should be one pitch apart.
    const double step = (letters[i].first + letters[i].second - letters[i - 1].first - letters[i - 1].second) / 2;
    EXPECT_NEAR(step, pitch, 1.5) << "between letters " << i - 1 << " and " << i;
  }
  const double middle = (letters.front().first + letters.back().second) / 2;
  EXPECT_NEAR(middle, 220, 2) << "the column stands in the middle of the table";

  auto index = window->hitTest({312, 220});
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(index->className(), "TableIndexView");
  struct Touch {
    double y;
    long section;
  };
  // With five letters centred on 220, the column starts 2.5 pitches above it, and letter i is
  // centred at top + (i + 0.5) × pitch.
  const double top = 220 - 2.5 * pitch;
  // Touches at four letter centres, then 40 points above and below the column, where the first and
  // the last letter are taken.
  for (const Touch& t : std::vector<Touch>{{top + 2.5 * pitch, 2},
                                           {top + 0.5 * pitch, 0},
                                           {top + 1.5 * pitch, 1},
                                           {top + 3.5 * pitch, 3},
                                           {top - 40, 0},
                                           {top + 5 * pitch + 40, 4}}) {
    SCOPED_TRACE(t.y);
    // Starting each touch from offset 0 keeps the strip, and so the touch's local y, in the same
    // place.
    table->setContentOffset({0, 0});
    ASSERT_ACTS(ui::tapAt(*index, {7, t.y}));
    // The section's top is clamped by the largest offset: section 4 starts at 352 but can only
    // reach 264.
    const double wanted = std::min(table->rectForSection(t.section).y(), table->maximumContentOffset().y);
    EXPECT_EQ(table->contentOffset().y, wanted);
  }
  // A drag from the middle letter down one pitch ends on the next one.
  table->setContentOffset({0, 0});
  // The pan presumably starts on the middle letter, L, as the comment above says, and moving one
  // pitch down ends on M, whose section starts at 264.
  ASSERT_ACTS(ui::pan(*index, {0, pitch}));
  EXPECT_EQ(table->contentOffset().y, table->rectForSection(3).y());
}

TEST_F(TableViewTest, CellStylesPlaceTheirTextsImageAndAccessory) {
  auto value = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1, "v");
  value->setFrame({0, 0, 320, 44});
  value->textLabel()->setText("昵称");
  value->detailTextLabel()->setText("小明");
  value->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  window->addSubview(value);
  value->layoutIfNeeded();
  // The disclosure indicator takes 33 points from the right, which leaves the content view 287
  // wide. The labels then keep a 15-point margin inside it.
  EXPECT_EQ(value->contentView()->frame(), Rect(0, 0, 287, 44));
  EXPECT_EQ(value->textLabel()->frame().x(), 15);
  EXPECT_EQ(value->detailTextLabel()->frame().maxX(), 287 - 15);
  // A value too long for the row leaves its title whole and is cut beside it with "…".
  value->textLabel()->setText("个性签名");
  value->detailTextLabel()->setText(std::string(60, 'w'));
  value->setNeedsLayout();
  value->layoutIfNeeded();
  // Measured with no width limit, this is the title's natural width, which the layout gives it in
  // full.
  const double title = value->textLabel()->sizeThatFits({}).width;
  EXPECT_EQ(value->textLabel()->frame().x(), 15);
  EXPECT_EQ(value->textLabel()->frame().width(), title) << "the title whole";
  EXPECT_EQ(value->detailTextLabel()->frame().x(), 15 + title + 6) << "the value beside it";
  EXPECT_EQ(value->detailTextLabel()->frame().maxX(), 287 - 15);
  // Lays the value out again in its frame's width, on one line and with its own break mode, to
  // confirm the "…" cut.
  EXPECT_TRUE(ui::layoutText(platform::AttributedString(value->detailTextLabel()->text()),
                             ui::TextStyle{value->detailTextLabel()->font(), value->detailTextLabel()->frame().width(),
                                           1, value->detailTextLabel()->lineBreakMode()})
                  .lines.front()
                  .truncated);

  auto subtitle = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, "s");
  subtitle->setFrame({0, 60, 320, 60});
  subtitle->textLabel()->setText("标题");
  window->addSubview(subtitle);
  subtitle->layoutIfNeeded();
  // In the subtitle style a label with no text and an image view with no image are kept out of the
  // view tree.
  EXPECT_EQ(subtitle->detailTextLabel()->superview(), nullptr) << "an empty label is not shown";
  EXPECT_EQ(subtitle->imageView()->superview(), nullptr);
  subtitle->detailTextLabel()->setText("副标题");
  subtitle->setNeedsLayout();
  subtitle->layoutIfNeeded();
  EXPECT_EQ(subtitle->detailTextLabel()->frame().y(), subtitle->textLabel()->frame().maxY());
  // The title's top gap equals the space left below the detail label, so the pair is centred in
  // the 60-point cell.
  EXPECT_EQ(subtitle->textLabel()->frame().y() + subtitle->textLabel()->frame().height() +
                subtitle->detailTextLabel()->frame().height() + subtitle->textLabel()->frame().y(),
            60);

  auto plain = std::make_shared<ui::TableViewCell>();
  // A cell built with no arguments has no detail label at all.
  EXPECT_EQ(plain->detailTextLabel(), nullptr);
}

// A value row gives its title the whole width the title takes, however much of the row that is, and the value the
// room left beside it, cut there with "…"; a value with a line break shows its first line, followed by "…".
TEST_F(TableViewTest, AValueRowKeepsItsTitleWholeAndShowsTheFirstLineOfItsValueCutWithAnEllipsis) {
  const ui::Font titleFont = ui::Font::systemFont(17);
  // Measures text on one line with width 0, which the test uses as its natural width to compare
  // against label frames.
  const auto width = [](const std::string& text, const ui::Font& font) {
    return ui::layoutText(platform::AttributedString(text), ui::TextStyle{font, 0, 1}).size.width;
  };
  const double available = 287 - 2 * ui::TableViewCell::kMargin;  // beside the disclosure indicator
  const struct {
    const char* name;
    std::string title;
    std::string value;
    std::string shownValue;  // before the "…", empty when the value shows whole
  } cases[] = {
      {"a short title, a short value", "昵称", "小明", ""},
      {"a short title, a long value", "签名", std::string(60, 'w'), "w"},
      {"a title over half the row", "您最喜欢的咖啡和甜点", "周末一起喝咖啡吧，不见不散", "周末"},
      {"a title of nearly the whole row", "您最喜欢的咖啡甜点和常去的店铺", "周末一起喝咖啡", ""},
      {"a value with a line break", "签名", "周末\nab", "周末"},
      {"a value whose first line is long", "签名", "周末一起喝咖啡吧，不见不散，还有蛋糕和甜点\nab", "周末"},
  };
  std::shared_ptr<ui::TableViewCell> cell;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (cell) cell->removeFromSuperview();
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1, "v");
    cell->setFrame({0, 100, 320, 44});
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    cell->textLabel()->setText(c.title);
    cell->detailTextLabel()->setText(c.value);
    window->addSubview(cell);
    cell->layoutIfNeeded();

    // The title must sit at x 15, be centred vertically, and have exactly its measured width,
    // whatever the value's length.
    const auto& title = *cell->textLabel();
    const double titleWidth = width(c.title, titleFont);
    ASSERT_LT(titleWidth, available);
    EXPECT_EQ(title.frame(), Rect(15, (44 - title.frame().height()) / 2, titleWidth, title.frame().height()));
    EXPECT_FALSE(title.layoutInBounds().lines.front().truncated) << "the title whole";

    const auto& value = *cell->detailTextLabel();
    // Room for the value after the title and the 6-point gap. It is clamped at zero when a title
    // leaves none.
    const double room = std::max(0.0, available - titleWidth - 6);
    EXPECT_EQ(value.frame().maxX(), 287 - 15);
    EXPECT_LE(value.frame().width(), room) << "the value beside the title, not over it";
    if (room > 0) {
      EXPECT_GE(value.frame().x(), title.frame().maxX() + 6);
    }
    // Drawn so too: nothing between the title and the value, however little room is left.
    const auto picture = ui::render(*window);
    ASSERT_TRUE(picture);
    const double valueStart = room > 0 ? value.frame().x() : 287;
    // The strip from just after the title to just before the value, inside the cell at y 100 with
    // 2 points off top and bottom, must hold no dark ink. Where room is 0 the strip runs to the
    // content edge at 287.
    const Rect gap{title.frame().maxX() + 1, 102, valueStart - title.frame().maxX() - 2, 40};
    EXPECT_EQ(velmo_test::inkPixels(*picture, gap, velmo_test::darkerThan(0.8)), 0);
    // The title frame is shifted by the cell's y of 100 to find it in the window's picture.
    EXPECT_TRUE(velmo_test::inkBounds(*picture, title.frame().offsetBy(0, 100), velmo_test::darkerThan(0.5)))
        << "the title drawn";
    // With no room left the value has nothing to show, so the line checks are skipped.
    if (room == 0) continue;
    EXPECT_EQ(value.frame().height(), std::ceil(value.font().lineHeight())) << "one line high";
    const ui::TextLayout shown = value.layoutInBounds();
    ASSERT_EQ(shown.lines.size(), 1u);
    const ui::TextLine& line = shown.lines.front();
    if (c.shownValue.empty()) {
      EXPECT_FALSE(line.truncated);
      EXPECT_EQ(c.value.substr(line.begin, line.end - line.begin), c.value);
    } else {
      EXPECT_TRUE(line.truncated) << "cut with \"…\"";
      const std::string before = c.value.substr(line.begin, line.end - line.begin);
      EXPECT_TRUE(before.starts_with(c.shownValue)) << before;
      const size_t lineBreak = c.value.find('\n');
      // A value with a line break should show its whole first line before "…" when that fits.
      // Otherwise it shows as much as fits with "…" inside the room, which is still more than the
      // expected prefix.
      if (lineBreak != std::string::npos && width(c.value.substr(0, lineBreak) + "…", value.font()) <= room) {
        EXPECT_EQ(before, c.value.substr(0, lineBreak)) << "the whole first line, where it fits";
      } else {
        EXPECT_LE(width(before + "…", value.font()), room);
        EXPECT_GT(before.size(), c.shownValue.size()) << "as much as fits";
      }
    }
  }
}

TEST_F(TableViewTest, AnUpdateMeasuresOnlyTheRowsItInsertsOrReloads) {
  auto rows = attach<TallRows>({numbered("行", 500)});
  table->layoutIfNeeded();
  // Keeps only the logged height queries, found by their prefix, and clears the log, so each call
  // returns the rows measured since the last one.
  auto heights = [&rows] {
    std::vector<std::string> asked;
    for (const auto& call : rows->calls) {
      if (call.rfind("height ", 0) == 0) asked.push_back(call);
    }
    rows->calls.clear();
    return asked;
  };
  heights();
  rows->sections[0].push_back("新");
  table->insertRowsAtIndexPaths({{0, 500}}, ui::TableViewRowAnimation::None);
  // Appending row 500 measures that row alone, not the other 500.
  EXPECT_EQ(heights(), std::vector<std::string>{"height [0,500]"}) << "a long list grows by one row's cost";
  rows->sections[0].insert(rows->sections[0].begin(), {"旧0", "旧1"});
  table->beginUpdates();
  table->insertRowsAtIndexPaths({{0, 0}, {0, 1}}, ui::TableViewRowAnimation::None);
  // The reload's path counts in the old rows, so the former first row is measured as [0,2] once
  // the two inserts apply. Together that is three height queries.
  table->reloadRowsAtIndexPaths({{0, 0}}, ui::TableViewRowAnimation::None);  // the former first row, now third
  table->endUpdates();
  EXPECT_EQ(heights(), (std::vector<std::string>{"height [0,0]", "height [0,1]", "height [0,2]"}));
  // A delete measures nothing. The count becomes 500 + 1 + 2 − 1 = 502 rows of 50, and the last
  // row starts at 501 × 50.
  rows->sections[0].erase(rows->sections[0].begin() + 5);
  table->deleteRowsAtIndexPaths({{0, 5}}, ui::TableViewRowAnimation::None);
  EXPECT_TRUE(heights().empty());
  EXPECT_EQ(table->contentSize().height, 502 * 50);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 501}), Rect(0, 501 * 50, 320, 50));
  table->reloadData();
  EXPECT_EQ(heights().size(), 502u) << "a reload measures every row again";
}

// Rows of uneven heights, some of none.
struct UnevenRows : Rows, ui::TableViewRowHeights {
  std::vector<double> heights;
  double heightForRowAtIndexPath(ui::TableView&, const IndexPath& p) override {
    return heights[static_cast<size_t>(p.row)];
  }
};

TEST_F(TableViewTest, RowsOfUnevenHeightsShowAndAreFoundWhereTheyLieWhereverTheListIsScrolled) {
  constexpr int kRows = 400;
  std::vector<double> heights;
  // Every seventh row, starting at row 3, has height 0. The others get 20 to 80 points, with a
  // quarter point added on odd rows. For example rows 0 to 4 get 20, 57.25, 33, 0 and 77.25, so
  // row 3 shares its top of 110.25 with row 4. Quarter points add exactly in doubles, which makes
  // the EXPECT_EQ comparisons exact.
  for (int i = 0; i < kRows; ++i) heights.push_back(i % 7 == 3 ? 0 : 20 + (i * 37) % 61 + (i % 2) * 0.25);
  auto rows = attach<UnevenRows>({numbered("行", kRows)});
  rows->heights = heights;
  table->reloadData();
  std::vector<double> tops;
  double bottom = 0;
  for (double h : heights) {
    tops.push_back(bottom);
    bottom += h;
  }
  EXPECT_EQ(table->contentSize().height, bottom);
  // Each row must lie exactly at the running sum of the heights above it.
  for (int r = 0; r < kRows; ++r) EXPECT_EQ(table->rectForRowAtIndexPath({0, r}), Rect(0, tops[r], 320, heights[r]));

  // Offsets at, just before and just after row edges, and inside rows, from the top to the end of the list.
  std::vector<double> offsets = {0, 0.25, bottom - 220, bottom - 220.25};
  for (int r : {1, 2, 3, 4, 150, 151, 152, 377}) {
    offsets.push_back(tops[r]);
    offsets.push_back(tops[r] - 0.25);
    offsets.push_back(tops[r] + 0.25);
    offsets.push_back(tops[r] + heights[r] / 2);
  }
  for (double offset : offsets) {
    table->setContentOffset({0, offset});
    std::vector<IndexPath> meeting;
    for (int r = 0; r < kRows; ++r) {
      // Expected visible rows: those with positive height that overlap the 220 points from the
      // offset. A zero-height row is never counted visible, even at the offset.
      if (heights[r] > 0 && tops[r] < offset + 220 && offset < tops[r] + heights[r]) meeting.push_back({0, r});
    }
    EXPECT_EQ(table->indexPathsForVisibleRows(), meeting) << "offset " << offset;
    for (double y : {offset, offset + 0.1, offset + 110, offset + 219.9}) {
      std::optional<IndexPath> holding;
      // The row at y is the first whose span holds it. A zero-height row holds no point, so a
      // shared edge goes to the following row.
      for (int r = 0; r < kRows && !holding; ++r) {
        if (tops[r] <= y && y < tops[r] + heights[r]) holding = IndexPath{0, r};
      }
      EXPECT_EQ(table->indexPathForRowAtPoint({10, y}), holding) << "y " << y;
    }
  }
  // Content ends at bottom, and above 0 there is no row, so both points find nothing.
  EXPECT_EQ(table->indexPathForRowAtPoint({10, bottom}), std::nullopt) << "below the last row";
  EXPECT_EQ(table->indexPathForRowAtPoint({10, -1}), std::nullopt) << "above the first";
}

}  // namespace
