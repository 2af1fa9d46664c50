/*
 * Checks the picker sheets: the date sheet with its save and cancel buttons, the two-column
 * province and city picker read from the bundled area list, and the action sheet that wraps that
 * picker over a dimmed window. The fixture pins the locale to zh_CN, the time zone to
 * Asia/Shanghai and the manual clock to 2024-06-15 12:30, so expected dates and titles are fixed.
 * Tests place each sheet in the window, turn its wheels or tap its buttons through the interaction
 * helpers, and check what the delegates recorded. The last two tests compare the area resource
 * with the region table and feed the picker broken bundles.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/bundle/Bundle.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/DeviceLocale.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"
#include "views/AreaPicker.h"
#include "views/CustomDatePicker.h"
#include "views/DYAreaPickerView.h"

namespace {

using ui::Rect;

// Parses a Shanghai local time in a fixed POSIX format; a text that does not parse records a test
// failure and yields the default wall time so the test can go on.
platform::WallTime shanghai(const std::string& text) {
  platform::intl::DateFormatter formatter("yyyy-MM-dd HH:mm:ss", "en_US_POSIX", "Asia/Shanghai");
  auto date = formatter.dateFromString(text);
  EXPECT_TRUE(date) << text;
  return date.value_or(platform::WallTime{});
}

// Delegate that records every confirmed date string and counts the cancels.
struct DateOwner : CustomDatePickerDelegate {
  std::vector<std::string> confirmed;
  int cancelled = 0;
  void confirmSelectionDate(const std::string& date) override { confirmed.push_back(date); }
  void cancalPickerDate() override { ++cancelled; }
};

class PickerSheetsTest : public velmo_test::UiTest {
 protected:
  PickerSheetsTest() {
    platform::intl::DeviceLocale::current().setLocale("zh_CN");
    platform::intl::DeviceLocale::current().setTimeZone("Asia/Shanghai");
    // Fixes today, so the wheels' default for an unparsed start and their latest date are
    // 2024-06-15.
    app.process().manualClock().setWallTime(shanghai("2024-06-15 12:30:00"));
  }

  std::shared_ptr<CustomDatePicker> dateSheet(const std::string& start) {
    // The sheet is 260 high and sits at the bottom of a 568-point screen, at y 308.
    auto sheet = std::make_shared<CustomDatePicker>(Rect(0, 568 - 260, 320, 260), start);
    sheet->setBackgroundColor(ui::Color::whiteColor());
    sheet->setDelegate(dateOwner);
    window->addSubview(sheet);
    return sheet;
  }

  std::shared_ptr<DateOwner> dateOwner = std::make_shared<DateOwner>();
};

TEST_F(PickerSheetsTest, TheDateSheetConfirmsItsStartingTextUntilTheWheelsTurn) {
  struct Case {
    std::string start;
    std::string confirmed;  // without touching the wheels
    std::string shown;      // what the wheels show
  };
  // Start texts and what the sheet hands back untouched: an empty text and a date without
  // zero-padded month and day fall back to 2000-01-01; a padded date or date-time is passed back
  // as given, while the wheels show only its day.
  const Case cases[] = {
      {"", "2000-01-01", "2000-01-01"},
      {"1990-5-1", "2000-01-01", "2000-01-01"},
      {"1990-05-12", "1990-05-12", "1990-05-12"},
      {"1990-05-12 08:30:00", "1990-05-12 08:30:00", "1990-05-12"},
      // A text that is no date is handed back as it came; the wheels stay at today.
      {"not a date", "not a date", "2024-06-15"},
  };
  for (const Case& c : cases) {
    auto sheet = dateSheet(c.start);
    EXPECT_EQ(sheet->dateString(), c.confirmed) << c.start;
    EXPECT_EQ(sheet->datePicker()->visibleText(), c.shown) << c.start;
    // Cleared each round so the check below sees only this sheet's confirmation.
    dateOwner->confirmed.clear();
    ASSERT_ACTS(ui::tap(*sheet->header().saveButton));
    EXPECT_EQ(dateOwner->confirmed, std::vector<std::string>{c.confirmed}) << c.start;
    // Removed so each case starts with a window holding only its own sheet.
    sheet->removeFromSuperview();
  }
}

TEST_F(PickerSheetsTest, AfterATurnTheSheetConfirmsTheDayShownAndNothingLaterThanItsCreation) {
  auto sheet = dateSheet("1990-05-12 08:30:00");
  const auto& picker = *sheet->datePicker();
  // The wheels sit under the 44-point header and fill the rest of the 260-point sheet: 260 - 44 =
  // 216.
  EXPECT_EQ(picker.frame(), Rect(0, 44, 320, 216));
  EXPECT_EQ(picker.datePickerMode(), ui::DatePickerMode::Date);
  EXPECT_EQ(picker.backgroundColor(), ui::Color::clearColor());
  EXPECT_FALSE(picker.minimumDate()) << "no earliest date";

  // Spinning to 23:59 still yields only the day, since the picker is in date mode.
  ASSERT_ACTS(ui::spinDatePicker(*sheet->datePicker(), shanghai("1985-11-03 23:59:00")));
  EXPECT_EQ(sheet->dateString(), "1985-11-03") << "the time part is gone after a turn";
  ASSERT_ACTS(ui::spinDatePicker(*sheet->datePicker(), shanghai("1900-01-01 00:00:00")));
  EXPECT_EQ(sheet->dateString(), "1900-01-01");

  // Later days are not reached: the wheels stop at the moment the sheet was made, even once time moves on.
  app.advance(std::chrono::hours(48));
  ASSERT_ACTS(ui::spinDatePicker(*sheet->datePicker(), shanghai("2030-01-01 00:00:00")));
  // The spin to 2030 stops at 2024-06-15, the clock's day when the sheet was made, not the day
  // reached after advancing 48 hours.
  EXPECT_EQ(sheet->dateString(), "2024-06-15");

  // Save reports the shown day once and cancel is only counted; neither call removes the sheet.
  ASSERT_ACTS(ui::tapText("完成"));
  ASSERT_ACTS(ui::tapText("取消"));
  EXPECT_EQ(dateOwner->confirmed, std::vector<std::string>{"2024-06-15"});
  EXPECT_EQ(dateOwner->cancelled, 1);
  EXPECT_EQ(sheet->superview(), window) << "the owner removes the sheet, not the sheet itself";

  // Without a delegate the buttons do nothing.
  sheet->setDelegate(nullptr);
  ASSERT_ACTS(ui::tapText("完成"));
  EXPECT_EQ(dateOwner->confirmed.size(), 1u);
}

TEST_F(PickerSheetsTest, SheetsShareOneHeader) {
  auto date = std::make_shared<CustomDatePicker>(Rect(0, 0, 320, 260), "");
  auto area = AreaPicker::areaPicker({}, 0);
  auto action = DYAreaPickerView::areaPickerView();
  // All three sheets share one header layout: cancel at x 20 and save at x 260 (320 - 20 - 40),
  // both 40 x 30 at y 7, and a one-point line at y 44.
  for (const PickerSheetHeader* header : {&date->header(), &*area->header(), &action->header()}) {
    EXPECT_EQ(header->cancelButton->frame(), Rect(20, 7, 40, 30));
    EXPECT_EQ(header->saveButton->frame(), Rect(260, 7, 40, 30));
    EXPECT_EQ(header->cancelButton->visibleText(), "取消");
    EXPECT_EQ(header->saveButton->visibleText(), "完成");
    EXPECT_EQ(header->saveButton->titleColorForState(ui::ControlState::Normal), ui::Color::blackColor());
    EXPECT_EQ(header->line->frame(), Rect(0, 44, 320, 1));
    EXPECT_EQ(header->line->backgroundColor(), ui::Color::rgb255(241, 242, 244));
  }
}

// Delegate that logs the province and city after each wheel change.
struct AreaWatcher : AreaPickerDelegate {
  std::vector<std::string> changes;
  void areaPickerDidChangedStatus(AreaPicker& picker) override {
    changes.push_back(picker.provinceName() + " " + picker.cityName());
  }
};

// Owner that also takes the save and cancel calls, logging the names on save and counting cancels.
struct AreaOwner : AreaWatcher, AreaPickerSavePickerData, AreaPickerCancel {
  std::vector<std::string> saved;
  int cancelled = 0;
  void savePickerData(AreaPicker& picker) override { saved.push_back(picker.provinceName() + " " + picker.cityName()); }
  void cancel() override { ++cancelled; }
};

// Finds a wheel row by its title by scanning the column from the top; a missing title records a
// failure and returns -1.
long rowOf(ui::PickerView& picker, long component, const std::string& title) {
  for (long row = 0; row < picker.numberOfRowsInComponent(component); ++row) {
    if (picker.titleForRow(row, component) == title) return row;
  }
  ADD_FAILURE() << "no row " << title;
  return -1;
}

TEST_F(PickerSheetsTest, ChoosingAProvinceBringsItsCitiesAndStartsThemAtTheFirst) {
  auto picker = AreaPicker::areaPicker();
  auto watcher = std::make_shared<AreaWatcher>();
  picker->setDelegate(watcher);
  // areaPicker() without arguments makes wheels of 320 x 200 that are in no view yet; the test
  // adds them to the window itself.
  auto& wheels = *picker->areaPickerView();
  EXPECT_EQ(wheels.frame(), Rect(0, 0, 320, 200));
  EXPECT_EQ(wheels.superview(), nullptr) << "the owner places the picker view";
  EXPECT_TRUE(picker->subviews().empty());
  window->addSubview(picker->areaPickerView());

  // Before any choice: the first province and its first city.
  EXPECT_EQ(picker->provinceName(), "北京市");
  EXPECT_EQ(picker->cityName(), "东城区");
  EXPECT_EQ(wheels.numberOfComponents(), 2);
  // The province column has one row per province in the loaded list.
  EXPECT_EQ(wheels.numberOfRowsInComponent(0), static_cast<long>(picker->provinces().size()));
  EXPECT_EQ(wheels.visibleText(), "北京市 | 东城区");

  const long hebei = rowOf(wheels, 0, "河北省");
  // Turning the province column reloads the city column with that province's cities.
  ASSERT_ACTS(ui::spinPicker(wheels, hebei, 0));
  EXPECT_EQ(wheels.titleForRow(0, 1), "石家庄市");
  ASSERT_ACTS(ui::spinPicker(wheels, rowOf(wheels, 1, "秦皇岛市"), 1));
  // Another province: the city column goes back to its first row, not to the row chosen before.
  ASSERT_ACTS(ui::spinPicker(wheels, rowOf(wheels, 0, "广东省"), 0));
  EXPECT_EQ(wheels.selectedRowInComponent(1), 0);
  EXPECT_EQ(wheels.visibleText(), "广东省 | 广州市");
  ASSERT_ACTS(ui::spinPicker(wheels, rowOf(wheels, 1, "深圳市"), 1));
  // Every turn of either column reports once to the delegate, with the city that is current after
  // the turn.
  EXPECT_EQ(watcher->changes,
            (std::vector<std::string>{"河北省 石家庄市", "河北省 秦皇岛市", "广东省 广州市", "广东省 深圳市"}));
  // A province with fewer cities than the row chosen before.
  ASSERT_ACTS(ui::spinPicker(wheels, rowOf(wheels, 0, "上海市"), 0));
  EXPECT_EQ(picker->cityName(), "黄浦区");
  // The city list the picker holds and the rows the city wheel shows stay the same length.
  EXPECT_EQ(picker->cities().size(), static_cast<size_t>(wheels.numberOfRowsInComponent(1)));
}

TEST_F(PickerSheetsTest, TheAreaSheetFormReportsItsButtonsToADelegateThatAnswersThem) {
  // The second argument picks the form: 0 gives a sheet at the bottom of the screen that ignores
  // the frame, with a 44-point header above 260 points of wheels, 304 in all; 1 gives an empty
  // frame.
  auto sheet = AreaPicker::areaPicker({10, 10, 100, 100}, 0);
  EXPECT_EQ(sheet->frame(), Rect(0, 568 - 304, 320, 304)) << "the given frame is not used";
  EXPECT_EQ(sheet->areaPickerView()->frame(), Rect(0, 44, 320, 260));
  EXPECT_EQ(sheet->areaPickerView()->superview(), sheet);
  EXPECT_EQ(AreaPicker::areaPicker({10, 10, 100, 100}, 1)->frame(), Rect());
  window->addSubview(sheet);

  auto owner = std::make_shared<AreaOwner>();
  sheet->setDelegate(owner);
  // The first save, before any turn, reports the default first province and its first city.
  ASSERT_ACTS(ui::tapText("完成"));
  ASSERT_ACTS(ui::spinPicker(*sheet->areaPickerView(), rowOf(*sheet->areaPickerView(), 0, "香港特别行政区"), 0));
  ASSERT_ACTS(ui::tapText("完成"));
  ASSERT_ACTS(ui::tapText("取消"));
  EXPECT_EQ(owner->saved, (std::vector<std::string>{"北京市 东城区", "香港特别行政区 中西区"}));
  EXPECT_EQ(owner->cancelled, 1);
  EXPECT_EQ(sheet->superview(), window);

  // A delegate that answers only the changes hears nothing of the buttons.
  auto watcher = std::make_shared<AreaWatcher>();
  sheet->setDelegate(watcher);
  ASSERT_ACTS(ui::tapText("完成"));
  ASSERT_ACTS(ui::tapText("取消"));
  EXPECT_TRUE(watcher->changes.empty());
}

// Delegate of the action sheet, logging the province and city it hands over on save.
struct SheetOwner : DYAreaPickerViewDelegate {
  std::vector<std::string> picked;
  void areaPickerView(DYAreaPickerView&, const std::string& province, const std::string& city) override {
    picked.push_back(province + " " + city);
  }
};

TEST_F(PickerSheetsTest, TheAreaActionSheetHandsOverTheNamesAndCloses) {
  auto sheet = DYAreaPickerView::areaPickerView();
  // The action sheet covers the whole window, with a 30% black dimming layer and a white 260-point
  // panel at the bottom; the wheels sit in a panel under the 44-point header.
  EXPECT_EQ(sheet->frame(), window->bounds());
  EXPECT_EQ(sheet->dimmingView()->frame(), window->bounds());
  EXPECT_EQ(sheet->dimmingView()->backgroundColor(), ui::Color::blackColor().withAlpha(0.3));
  EXPECT_EQ(sheet->contentView()->frame(), Rect(0, 568 - 260, 320, 260));
  EXPECT_EQ(sheet->contentView()->backgroundColor(), ui::Color::whiteColor());
  EXPECT_EQ(sheet->pickContentView()->frame(), Rect(0, 44, 320, 218));
  EXPECT_EQ(sheet->areaPicker()->areaPickerView()->superview(), sheet->pickContentView());

  auto owner = std::make_shared<SheetOwner>();
  sheet->setDelegate(owner);
  sheet->show();
  EXPECT_EQ(sheet->superview(), window);
  // The dimming layer does not answer taps, so the sheet stays open.
  EXPECT_FALSE(ui::tap(*sheet->dimmingView())) << "a tap on the dimming does nothing";
  auto& wheels = *sheet->areaPicker()->areaPickerView();
  ASSERT_ACTS(ui::spinPicker(wheels, rowOf(wheels, 0, "重庆市"), 0));
  ASSERT_ACTS(ui::spinPicker(wheels, rowOf(wheels, 1, "城口县"), 1));
  // Save hands over both names and then takes the sheet out of the window.
  ASSERT_ACTS(ui::tapText("完成"));
  EXPECT_EQ(owner->picked, std::vector<std::string>{"重庆市 城口县"});
  EXPECT_EQ(sheet->superview(), nullptr);

  // Shown again, the sheet closes on cancel as well, without calling the delegate.
  sheet->show();
  ASSERT_ACTS(ui::tapText("取消"));
  EXPECT_EQ(sheet->superview(), nullptr);
  EXPECT_EQ(owner->picked.size(), 1u) << "取消 tells no one";

  // Without a delegate "完成" still closes the sheet.
  sheet->setDelegate(nullptr);
  sheet->show();
  ASSERT_ACTS(ui::tapText("完成"));
  EXPECT_EQ(sheet->superview(), nullptr);
}

// The resource against the region table it is made from: every province in the table's order, the real
// districts under the municipalities, every prefecture under its province with its districts, and none of the
// table's placeholder rows.
TEST_F(PickerSheetsTest, TheAreaResourceFollowsTheRegionTable) {
  // Reads the region table: each line holds a six-digit code, one separator and the name.
  auto table = platform::Bundle::main().contentsOfResource("region", "txt");
  ASSERT_TRUE(table);
  std::vector<std::pair<std::string, std::string>> regions;
  std::istringstream lines(*table);
  for (std::string line; std::getline(lines, line);) regions.emplace_back(line.substr(0, 6), line.substr(7));

  auto picker = AreaPicker::areaPicker();
  // Provinces keyed by their state name, pointing into the picker's own list, which lives as long
  // as picker does.
  std::map<std::string, const platform::PlistValue*> byState;
  std::vector<std::string> states;
  for (const auto& province : picker->provinces()) {
    states.push_back(province.stringForKey("state").value_or(""));
    byState[states.back()] = &province;
  }
  std::vector<std::string> tableProvinces;
  for (const auto& [code, name] : regions) {
    // Province rows are those whose code ends in 0000; 100000 is left out, as the picker has no
    // entry for it.
    if (code.ends_with("0000") && code != "100000") tableProvinces.push_back(name);
  }
  EXPECT_EQ(states, tableProvinces);

  // Builds a city-to-districts map for one province; an unknown province gives an empty map.
  auto citiesOf = [&](const std::string& state) {
    std::map<std::string, std::vector<std::string>> cities;
    if (!byState.count(state)) return cities;
    for (const auto& city : byState[state]->find("cities")->items()) {
      auto& areas = cities[city.stringForKey("city").value_or("")];
      for (const auto& area : city.find("areas")->items()) areas.push_back(*area.asString());
    }
    return cities;
  };
  // Grouping names from the table that the resource must never list as cities.
  const std::set<std::string> placeholders{"市辖区", "县", "省直辖县级行政区划", "自治区直辖县级行政区划"};
  std::string province;
  // Walks the table in order, remembering the last province row so that each later code is checked
  // against it.
  for (const auto& [code, name] : regions) {
    if (code == "100000") continue;
    if (code.ends_with("0000")) {
      province = name;
      for (const auto& [city, areas] : citiesOf(name)) {
        EXPECT_FALSE(placeholders.count(city)) << name << " " << city;
        for (const auto& area : areas) EXPECT_NE(area, "市辖区") << city;
      }
      continue;
    }
    // Codes starting 11, 12, 31 and 50 are the four municipalities, whose districts appear
    // directly as the picker's cities.
    const bool municipality = std::set<std::string>{"11", "12", "31", "50"}.count(code.substr(0, 2)) > 0;
    // For a municipality each row not ending in 00 must be a city; elsewhere each 00 row that is
    // not a placeholder must be.
    if (municipality && !code.ends_with("00")) {
      EXPECT_TRUE(citiesOf(province).count(name)) << province << " lists " << name << " as a city";
    } else if (!municipality && code.ends_with("00") && !placeholders.count(name)) {
      EXPECT_TRUE(citiesOf(province).count(name)) << province << " lists " << name;
    }
  }
  EXPECT_EQ(citiesOf("河北省")["石家庄市"].front(), "长安区");
  EXPECT_TRUE(citiesOf("河南省").count("济源市")) << "a county-level city the province governs";
  // 北京市 has 16 entries in its city column.
  EXPECT_EQ(citiesOf("北京市").size(), 16u);
  for (const char* state : {"香港特别行政区", "澳门特别行政区", "台湾省"})
    EXPECT_FALSE(citiesOf(state).empty()) << state;
}

// Resources that are not what they should be leave the picker empty, never broken.
TEST(AreaPickerResourceTest, AMissingOrDamagedResourceGivesEmptyColumns) {
  // Bundle contents per case: no file, cut-off XML, a dictionary where a list is expected, and a
  // list whose entries include a plain string, a province without cities and a city list whose
  // first item is an integer.
  const std::pair<const char*, const char*> bundles[] = {
      {"missing", nullptr},
      {"damaged", "<plist><array><dict><key>state"},
      {"not a list", "<plist><dict/></plist>"},
      {"odd entries",
       "<plist><array><string>x</string><dict><key>state</key><string>甲省</string></dict>"
       "<dict><key>state</key><string>乙省</string><key>cities</key><array><integer>3</integer>"
       "<dict><key>city</key><string>丙市</string></dict></array></dict></array></plist>"},
  };
  for (const auto& [what, contents] : bundles) {
    // A per-process temporary directory serves as the bundle, and TestProcess reads its area.plist
    // from there.
    const auto bundle = std::filesystem::temp_directory_path() / ("velmo-area-" + std::to_string(::getpid()));
    std::filesystem::create_directories(bundle);
    if (contents) std::ofstream(bundle / "area.plist") << contents;
    {
      // The process, window and picker live in this inner scope so they are gone before the
      // directory is removed.
      velmo_test::TestProcess app(bundle);
      auto window = std::make_shared<ui::Window>();
      window->makeKeyAndVisible();
      auto picker = AreaPicker::areaPicker();
      auto& wheels = *picker->areaPickerView();
      window->addSubview(picker->areaPickerView());
      EXPECT_EQ(picker->cityName(), "") << what;
      if (std::string(what) == "odd entries") {
        // Each odd entry still gets a province row; row 0 comes from the string entry and has no
        // name.
        EXPECT_EQ(picker->provinceName(), "") << "the first entry is not a province";
        ASSERT_ACTS(ui::spinPicker(wheels, 1, 0));
        EXPECT_EQ(picker->provinceName(), "甲省");
        EXPECT_EQ(wheels.numberOfRowsInComponent(1), 0) << "a province without cities";
        // Row 2 is the second province; its first city row comes from the integer and gives no
        // name, and row 1 is the city.
        ASSERT_ACTS(ui::spinPicker(wheels, 2, 0));
        EXPECT_EQ(picker->cityName(), "");
        ASSERT_ACTS(ui::spinPicker(wheels, 1, 1));
        EXPECT_EQ(picker->cityName(), "丙市");
      } else {
        EXPECT_EQ(picker->provinceName(), "") << what;
        EXPECT_EQ(wheels.numberOfRowsInComponent(0), 0) << what;
        EXPECT_EQ(wheels.numberOfRowsInComponent(1), 0) << what;
      }
      // Drops the work still queued on the loop before the process ends.
      app.loop().clear();
    }
    std::filesystem::remove_all(bundle);
  }
}

}  // namespace
