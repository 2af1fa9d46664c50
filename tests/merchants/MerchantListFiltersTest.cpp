// The two drop-downs of the merchant lists: the area-and-distance view and the sort list, with what they mark
// and what they report for each tap.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/network/NetworkStatus.h"
#include "merchants/AreaItemSeletView.h"
#include "merchants/CustomFilterTableView.h"
#include "merchants/MerchantLibrary.h"
#include "merchants/SelectDistanceCell.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Label.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/ColorHexRGB.h"
#include "views/FilterTableViewCell.h"

using platform::Json;

namespace {

// Builds `count` distance options from the first entries of a fixed four-target list, so `count`
// must be at most 4. Each option's text is its target followed by 米. For example, count 3 yields
// the targets "500", "1000" and "3000", and an area view built from them opens with row 2 marked.
std::vector<Json> filterTestDistances(size_t count) {
  const char* targets[] = {"500", "1000", "3000", "5000"};
  std::vector<Json> options;
  for (size_t i = 0; i < count; ++i)
    options.push_back({{"text", std::string(targets[i]) + "米"}, {"target", targets[i]}});
  return options;
}

// Builds `count` area entries that carry only `regionName`, taken in order from five names, so
// `count` must be at most 5. In the area view each one sits a row below its index, after the fixed
// first row.
std::vector<Json> filterTestAreas(size_t count) {
  const char* names[] = {"南山区", "福田区", "罗湖区", "宝安区", "龙岗区"};
  std::vector<Json> areas;
  for (size_t i = 0; i < count; ++i) areas.push_back({{"regionName", names[i]}});
  return areas;
}

// Writes each report as "distance TARGET" or "area NAME".
class FilterTestListener : public AreaItemSeletViewDelegate, public CustomFilterTableDelegate {
 public:
  // `isDistance` picks which key is read. A missing key prints "?", so an entry of the wrong kind
  // shows up as a mismatch in the compared report.
  void didFilterDataWithDistance(const Json& entry, bool isDistance) override {
    reports.push_back(isDistance ? "distance " + entry.value("target", "?") : "area " + entry.value("regionName", "?"));
  }
  void didFilterDataWithIndex(long index) override { reports.push_back("sort " + std::to_string(index)); }
  // Holds every report in arrival order. One listener serves the whole fixture, so each looped
  // case clears it first.
  std::vector<std::string> reports;
};

class MerchantListFiltersTest : public velmo_test::UiTest {
 protected:
  // Runs before every test: the merchant library is set up and the network is marked as WiFi
  // before any view is built.
  MerchantListFiltersTest() {
    setUpMerchantLibrary();
    NetworkStatus::set(NetworkStatus::kWiFi);
  }

  // Builds a 320×310 area view that reports to the shared listener, then lays the window out so
  // both tables already hold cells when the test reads or taps them.
  std::shared_ptr<AreaItemSeletView> areaView(size_t distances, size_t areas) {
    auto view = std::make_shared<AreaItemSeletView>(ui::Rect(0, 0, 320, 310), filterTestDistances(distances),
                                                    filterTestAreas(areas));
    view->setDelegate(listener);
    window->addSubview(view);
    window->layoutIfNeeded();
    return view;
  }
  // The marked distance rows, as the person sees them: the check mark and the orange text.
  static std::vector<long> markedDistances(AreaItemSeletView& view) {
    std::vector<long> marked;
    auto& table = *view.rightTableView();
    for (long row = 0; row < table.numberOfRowsInSection(0); ++row) {
      auto cell = std::dynamic_pointer_cast<SelectDistanceCell>(table.cellForRowAtIndexPath({0, row}));
      if (!cell) continue;
      // A row counts as marked when its check image shows. The colour check beside it fails the
      // test when the text colour disagrees, so a half-marked row cannot pass.
      const bool checked = !cell->selectImageView()->isHidden();
      EXPECT_EQ(checked, cell->nameLabel()->textColor() == view.titleSelectedColor()) << "row " << row;
      if (checked) marked.push_back(row);
    }
    return marked;
  }
  // Finds the row's label through the view's left-label tag. "(none)" stands for a missing cell or
  // label, so it never equals an expected name.
  static std::string leftText(AreaItemSeletView& view, long row) {
    auto cell = view.leftTableView()->cellForRowAtIndexPath({0, row});
    auto label =
        cell ? std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(AreaItemSeletView::kLeftLabelTag))
             : nullptr;
    return label ? label->text() : "(none)";
  }

  std::shared_ptr<FilterTestListener> listener = std::make_shared<FilterTestListener>();
};

// Row 0 on the left is "附近" and the areas follow it, so the last row is the last area or, with no
// areas, "附近" itself. The right side opens on the last distance, or on -1 when there are none. For
// {3, 5, 2, "龙岗区"}: six left rows, row 5 holds the fifth name, and distance row 2 is marked.
TEST_F(MerchantListFiltersTest, TheAreaViewOpensOnNearbyWithTheLastDistanceMarked) {
  struct Case {
    size_t distances;
    size_t areas;
    long rightSelect;
    std::string lastLeft;
  };
  const Case cases[] = {{3, 0, 2, "附近"}, {3, 5, 2, "龙岗区"}, {0, 2, -1, "福田区"}, {1, 1, 0, "南山区"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.distances) + " distances, " + std::to_string(c.areas) + " areas");
    auto view = areaView(c.distances, c.areas);
    EXPECT_EQ(view->leftSelect(), 0);
    EXPECT_EQ(view->rightSelect(), c.rightSelect);
    EXPECT_EQ(view->leftTableView()->tag(), 101);
    EXPECT_EQ(view->rightTableView()->tag(), 102);
    EXPECT_EQ(view->leftTableView()->numberOfRowsInSection(0), static_cast<long>(c.areas) + 1);
    EXPECT_EQ(leftText(*view, 0), "附近");
    EXPECT_EQ(leftText(*view, static_cast<long>(c.areas)), c.lastLeft);
    EXPECT_EQ(markedDistances(*view), c.rightSelect < 0 ? std::vector<long>{} : std::vector<long>{c.rightSelect});
    view->removeFromSuperview();
  }
}

// Each case starts a fresh view with three distances and three areas, so right row 2 is marked and
// left rows 1–3 are 南山区, 福田区 and 罗湖区. The cases expect an area tap to report once and clear the
// distance mark. A distance tap reports while row 0 is chosen on the left and differs from the
// marked row. Re-tapping the chosen row reports nothing.
TEST_F(MerchantListFiltersTest, TheAreaViewReportsAreasAtOnceAndDistancesOnlyAroundTheDevice) {
  struct Tap {
    bool left;
    long row;
  };
  struct Case {
    const char* name;
    std::vector<Tap> taps;
    std::vector<std::string> reports;
    long leftSelect;
    long rightSelect;
    std::vector<long> marked;
  };
  const Case cases[] = {
      {"another distance", {{false, 1}}, {"distance 1000"}, 0, 1, {1}},
      {"the marked distance", {{false, 2}}, {}, 0, 2, {2}},
      {"an area", {{true, 2}}, {"area 福田区"}, 2, -1, {}},
      {"the chosen area again", {{true, 2}, {true, 2}}, {"area 福田区"}, 2, -1, {}},
      {"a distance while an area is chosen", {{true, 1}, {false, 0}}, {"area 南山区"}, 1, -1, {}},
      {"back to nearby", {{true, 1}, {true, 0}}, {"area 南山区"}, 0, -1, {}},
      {"back to nearby, then the last distance",
       {{true, 1}, {true, 0}, {false, 2}},
       {"area 南山区", "distance 3000"},
       0,
       2,
       {2}},
      {"nearby while nearby is chosen", {{true, 0}}, {}, 0, 2, {2}},
      {"one area, then another", {{true, 1}, {true, 3}}, {"area 南山区", "area 罗湖区"}, 3, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the previous case's reports from the shared listener.
    listener->reports.clear();
    auto view = areaView(3, 3);
    for (const Tap& tap : c.taps) {
      // `left` decides which table gets the tap. Taps run in order, so each one sees the selection
      // the earlier ones left.
      EXPECT_ACTS(ui::selectRow(tap.left ? *view->leftTableView() : *view->rightTableView(), {0, tap.row}));
    }
    EXPECT_EQ(listener->reports, c.reports);
    EXPECT_EQ(view->leftSelect(), c.leftSelect);
    EXPECT_EQ(view->rightSelect(), c.rightSelect);
    EXPECT_EQ(markedDistances(*view), c.marked);
    view->removeFromSuperview();
  }
}

// With no delegate set, taps must still move the selection. The sort list here is fed distance
// options, which carry the same text and target keys.
TEST_F(MerchantListFiltersTest, ViewsWithoutAListeningDelegateStillTakeTheChoice) {
  auto area = std::make_shared<AreaItemSeletView>(ui::Rect(0, 0, 320, 310), filterTestDistances(3), filterTestAreas(2));
  window->addSubview(area);
  EXPECT_ACTS(ui::selectRow(*area->rightTableView(), {0, 0}));
  EXPECT_EQ(area->rightSelect(), 0);
  EXPECT_ACTS(ui::selectRow(*area->leftTableView(), {0, 2}));
  EXPECT_EQ(area->leftSelect(), 2);
  area->removeFromSuperview();

  auto sorts = std::make_shared<CustomFilterTableView>(ui::Rect(0, 0, 320, 133), filterTestDistances(2));
  window->addSubview(sorts);
  EXPECT_ACTS(ui::selectRow(*sorts->filterTableView(), {0, 1}));
  EXPECT_EQ(sorts->selectedIndex(), 1);
}

// Each case builds a fresh three-row sort list that opens on row 0. Unlike the area view, repeats
// are reported: tapping row 2 twice gives two reports. Afterwards the chosen row shows its check
// and the colour 55B700, and every other row is hidden and 333333.
TEST_F(MerchantListFiltersTest, TheSortListReportsEveryTapAndMarksTheChosenRowInGreen) {
  struct Case {
    std::vector<long> taps;
    std::vector<std::string> reports;
    long selected;
  };
  const Case cases[] = {
      {{}, {}, 0},
      {{1}, {"sort 1"}, 1},
      {{0}, {"sort 0"}, 0},
      {{2, 2}, {"sort 2", "sort 2"}, 2},
      {{1, 0}, {"sort 1", "sort 0"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.taps));
    listener->reports.clear();
    auto view = std::make_shared<CustomFilterTableView>(ui::Rect(0, 0, 320, 133), filterTestDistances(3));
    view->setDelegate(listener);
    window->addSubview(view);
    window->layoutIfNeeded();
    for (long row : c.taps) EXPECT_ACTS(ui::selectRow(*view->filterTableView(), {0, row}));
    EXPECT_EQ(listener->reports, c.reports);
    EXPECT_EQ(view->selectedIndex(), c.selected);
    auto& table = *view->filterTableView();
    for (long row = 0; row < 3; ++row) {
      auto cell = std::dynamic_pointer_cast<FilterTableViewCell>(table.cellForRowAtIndexPath({0, row}));
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->filterTitleLabel()->text(), filterTestDistances(3)[static_cast<size_t>(row)]["text"]);
      const bool chosen = row == c.selected;
      EXPECT_EQ(!cell->selectImageView()->isHidden(), chosen) << "row " << row;
      EXPECT_EQ(cell->filterTitleLabel()->textColor(), color::colorFromHexRGB(chosen ? "55B700" : "333333"))
          << "row " << row;
      // The tap's highlight must be gone afterwards, leaving the check and colour as the row's
      // mark.
      EXPECT_FALSE(cell->isSelected()) << "a tapped row does not stay highlighted";
    }
    view->removeFromSuperview();
  }
}

// The fake server answers the first request with two sorts and an empty distance list, and the
// second with a 503. The view starts with one option, and the first load replaces it with the two
// sorts. The failed second load must leave them in place, and the request count shows it was still
// sent.
TEST_F(MerchantListFiltersTest, TheSortListLoadsItsOwnOptionsAndKeepsThemWhenTheRequestFails) {
  velmo_test::FakeBackend backend;
  platform::Settings::shared().override("APP_SERVER_BASE_URL", backend.baseUrl());
  backend.on("POST", "/api/category/config",
             std::vector<velmo_test::Reply>{
                 velmo_test::Reply::json(R"({"nears":[],"sorts":[{"text":"离我最近","target":"distance"},)"
                                         R"({"text":"人气最高","target":"popular"}]})"),
                 velmo_test::Reply::text("busy", 503)});
  auto view = std::make_shared<CustomFilterTableView>(ui::Rect(0, 0, 320, 133), filterTestDistances(1));
  window->addSubview(view);
  // Waits until no transfer is in flight, then drains the loop so the reply's handling has
  // finished before the data is read.
  const auto settle = [this] {
    ASSERT_TRUE(app.runUntil([] { return platform::net::HttpClient::transfersInFlight() == 0; }));
    app.runUntilIdle();
  };
  view->getDistictData();
  settle();
  ASSERT_EQ(view->dataArray().size(), 2u);
  EXPECT_EQ(view->dataArray()[1]["target"], "popular");
  // The table must be reloaded to the new data's two rows, not the one row it was built with.
  EXPECT_EQ(view->filterTableView()->numberOfRowsInSection(0), 2);
  view->getDistictData();
  settle();
  EXPECT_EQ(view->dataArray().size(), 2u);
  EXPECT_EQ(backend.requestsTo("/api/category/config").size(), 2u);
}

}  // namespace
