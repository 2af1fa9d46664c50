/*
 * Tests a two-wheel area picker that has one object as both data source and delegate, a date
 * picker held below a latest date, and how the date picker's wheels are drawn. Each test builds a
 * picker and either adds it to the fixture's window or renders it alone. It then drives the picker
 * with spin helpers that act as a person would and with direct calls that act as code would. The
 * checks compare what the delegate or target heard, the selected rows and dates, the visible text,
 * and sampled pixels of rendered pictures.
 */
#include <gtest/gtest.h>

#include "platform/intl/DeviceLocale.h"
#include "platform/intl/GregorianCalendar.h"
#include "platform/runtime/Process.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "support/UiTest.h"

namespace {

using ui::Rect;

// Provinces and their cities, as the area picker shows them.
struct Areas : ui::PickerViewDataSource, ui::PickerViewDelegate {
  // Component 0 lists these keys in this order, and component 1 lists the cities of
  // provinces[province].
  std::vector<std::pair<std::string, std::vector<std::string>>> provinces = {
      {"北京", {"北京"}}, {"广东", {"广州", "深圳", "珠海"}}, {"浙江", {"杭州", "宁波"}}};
  // Index of the province whose cities fill component 1. Only didSelectRow and the tests change
  // it, so code that selects in component 0 must set it by hand.
  size_t province = 0;
  // Each selection a person makes, written as "component:row", so a test can compare it to an
  // exact list.
  std::vector<std::string> chosen;

  long numberOfComponentsInPickerView(ui::PickerView&) override { return 2; }
  // Component 1's count follows the current province: 3 rows for 广东, 1 for 北京.
  long numberOfRowsInComponent(ui::PickerView&, long component) override {
    return static_cast<long>(component == 0 ? provinces.size() : provinces[province].second.size());
  }
  std::optional<std::string> titleForRow(ui::PickerView&, long row, long component) override {
    auto r = static_cast<size_t>(row);
    return component == 0 ? provinces[r].first : provinces[province].second[r];
  }
  void didSelectRow(ui::PickerView& picker, long row, long component) override {
    chosen.push_back(std::to_string(component) + ":" + std::to_string(row));
    if (component == 0) {
      province = static_cast<size_t>(row);
      // The city goes back to row 0 before the reload, because row 0 exists in every province's
      // list. This code-made selection is not reported back, as the expected list {"0:1", "1:2"}
      // shows.
      picker.selectRow(0, 1, true);
      picker.reloadComponent(1);
    }
  }
};

class PickerTest : public velmo_test::UiTest {};

TEST_F(PickerTest, APersonsSpinTellsTheDelegateAndReloadingKeepsTheChoiceWithinTheRows) {
  auto areas = std::make_shared<Areas>();
  auto picker = std::make_shared<ui::PickerView>(Rect(0, 300, 320, 0));
  // A zero height in the frame gives the picker its default height.
  EXPECT_EQ(picker->frame().height(), ui::PickerView::kDefaultHeight);
  picker->setDataSource(areas);
  picker->setDelegate(areas);
  window->addSubview(picker);
  // The visible text joins the components' titles with " | ".
  EXPECT_NE(ui::findByText("北京 | 北京"), nullptr) << ui::describe();

  // spinPicker takes the row, then the component. Row 1 of component 0 is 广东, whose cities the
  // delegate then loads.
  ASSERT_ACTS(ui::spinPicker(*picker, 1, 0));
  ASSERT_ACTS(ui::spinPicker(*picker, 2, 1));
  EXPECT_EQ(areas->chosen, (std::vector<std::string>{"0:1", "1:2"}));
  EXPECT_EQ(picker->visibleText(), "广东 | 珠海");

  // Code that selects does not tell the delegate; a shorter component keeps its last row.
  picker->selectRow(0, 0, false);
  // The delegate was not called, so the test points the data source back at 北京 itself before
  // reloading.
  areas->province = 0;
  picker->reloadComponent(1);
  // The city selection was row 2 (珠海). With one row left it falls to row 0.
  EXPECT_EQ(picker->selectedRowInComponent(1), 0);
  // Neither selectRow call above reached the delegate.
  EXPECT_EQ(areas->chosen.size(), 2u);
  EXPECT_FALSE(ui::spinPicker(*picker, 1, 1).ok) << "Beijing has one city";
  picker->selectRow(5, 0, false);
  EXPECT_EQ(picker->selectedRowInComponent(0), 0) << "no such row: ignored";
}

TEST_F(PickerTest, ADatePickerStaysWithinItsLatestDateAndReportsOnlyAPersonsChanges) {
  using std::chrono::hours;
  auto picker = std::make_shared<ui::DatePicker>(Rect(0, 44, 320, 0));
  picker->setDatePickerMode(ui::DatePickerMode::Date);
  const platform::WallTime now = platform::currentWallTime();
  // A new picker starts at the current wall time.
  EXPECT_EQ(picker->date(), now);
  picker->setMaximumDate(now);
  window->addSubview(picker);
  int changes = 0;
  picker->addTarget(ui::ControlEvents::ValueChanged, [&](ui::Control&) { ++changes; });

  // Setting the date from code, animated or not, sends no ValueChanged.
  picker->setDate(now - hours(24 * 365), true);
  EXPECT_EQ(changes, 0);
  // A spin two days past the maximum lands on the maximum itself and counts as one change.
  ASSERT_ACTS(ui::spinDatePicker(*picker, now + hours(48)));
  EXPECT_EQ(picker->date(), now) << "moved back to the latest date";
  EXPECT_EQ(changes, 1);
  // Going past the maximum again lands on the same date, so nothing is reported.
  ASSERT_ACTS(ui::spinDatePicker(*picker, now + hours(24)));
  EXPECT_EQ(changes, 1) << "no change: nothing reported";
  ASSERT_ACTS(ui::spinDatePicker(*picker, now - hours(24 * 30)));
  EXPECT_EQ(changes, 2);
  // Dates set from code are held to the maximum too.
  picker->setDate(now + hours(1));
  EXPECT_EQ(picker->date(), now);
  // Date mode shows a ten-character date, such as 2026-01-15 in the test below.
  EXPECT_EQ(picker->visibleText().size(), 10u) << picker->visibleText();
}

// How a wheel's row is inked in a picture of the picker: the darkest of its pixels (0 black, 1 white) and how many
// are darker than the pale grey of a row a person cannot turn to.
struct WheelInk {
  // Starts at white, so any sampled pixel can only lower it.
  double darkest = 1;
  // Counts samples whose brightness is below 0.7.
  int greyOrDarker = 0;
};

// Samples every half point, which is one sample per pixel in a picture rendered at scale 2.
// Brightness is the plain mean of red, green and blue, and alpha is ignored.
WheelInk wheelInk(const ui::Image& picture, const Rect& box) {
  WheelInk ink;
  for (double y = box.minY(); y < box.maxY(); y += 0.5) {
    for (double x = box.minX(); x < box.maxX(); x += 0.5) {
      const ui::Color c = picture.colorAtPoint({x, y});
      const double value = (c.red + c.green + c.blue) / 3;
      ink.darkest = std::min(ink.darkest, value);
      if (value < 0.7) ++ink.greyOrDarker;
    }
  }
  return ink;
}

// The birthday's wheels: year, month and day side by side as the area picker lays its two wheels, the chosen day
// in black on the middle line, the days around it in grey, and the days past the latest one paler still.
TEST_F(PickerTest, TheDatePickerDrawsAWheelEachForYearMonthAndDay) {
  // Locale and time zone are set first, so the wheels show this calendar's year, month and day in
  // the zh_CN form.
  ASSERT_TRUE(platform::intl::DeviceLocale::current().setLocale("zh_CN"));
  ASSERT_TRUE(platform::intl::DeviceLocale::current().setTimeZone("Asia/Shanghai"));
  const auto day = platform::intl::GregorianCalendar("Asia/Shanghai").date(2026, 1, 15);
  ASSERT_TRUE(day);
  auto picker = std::make_shared<ui::DatePicker>(Rect(0, 0, 320, 0));
  picker->setDatePickerMode(ui::DatePickerMode::Date);
  picker->setBackgroundColor(ui::Color::whiteColor());
  // The latest date is noon on 15 January and the chosen one is 9:00 the same day. So on each
  // wheel every row after 15 January 2026 lies past the latest date.
  picker->setMaximumDate(*day + std::chrono::hours(12));
  picker->setDate(*day + std::chrono::hours(9));
  const auto picture = ui::render(*picker, 2);
  // middle is the top of the centre row, half a row above the middle of the bounds.
  const double middle = picker->bounds().midY() - ui::PickerView::kRowHeight / 2;
  // Samples one wheel's row, offset rows from the centre. The row is inset 2 points top and bottom
  // so the hairlines at its edges are not counted.
  const auto row = [&](double x, double width, long offset) {
    return wheelInk(*picture,
                    Rect(x, middle + offset * ui::PickerView::kRowHeight + 2, width, ui::PickerView::kRowHeight - 4));
  };
  struct Wheel {
    const char* name;
    double x;
    double width;
    bool earlierReachable;  // the row above: 2025, 12月 (of 2026, still to come), 14日
  };
  // The three wheels share the 320-point width as 128, 96 and 96 points.
  for (const Wheel& wheel :
       {Wheel{"year", 0, 128, true}, Wheel{"month", 128, 96, false}, Wheel{"day", 224, 96, true}}) {
    SCOPED_TRACE(wheel.name);
    EXPECT_LT(row(wheel.x, wheel.width, 0).darkest, 0.2) << "the chosen row in black";
    const WheelInk above = row(wheel.x, wheel.width, -1);
    const WheelInk below = row(wheel.x, wheel.width, 1);
    EXPECT_GT(above.darkest, 0.2) << "not black";
    EXPECT_GT(below.darkest, 0.2);
    if (wheel.earlierReachable) {
      EXPECT_GT(above.greyOrDarker, 20) << "a row the wheel turns to, in grey";
    } else {
      EXPECT_EQ(above.greyOrDarker, 0) << "after the latest day: pale";
      EXPECT_LT(above.darkest, 0.95) << "but drawn";
    }
    // The rows below the centre are 2027, 2月 and 16日, all after the latest date.
    EXPECT_EQ(below.greyOrDarker, 0) << "after the latest day: pale";
    EXPECT_LT(below.darkest, 0.95) << "but drawn";
    // Two rows up is still drawn, whether it can be reached or not.
    EXPECT_LT(row(wheel.x, wheel.width, -2).darkest, 0.95) << "further rows around the chosen one";
  }
  EXPECT_EQ(picker->visibleText(), "2026-01-15");

  // The same middle line as the area picker's: its two hairlines at the same heights.
  auto areas = std::make_shared<Areas>();
  // Same frame width as the date picker, so the hairlines can be compared at the same heights.
  auto area = std::make_shared<ui::PickerView>(Rect(0, 0, 320, 0));
  area->setDataSource(areas);
  area->setDelegate(areas);
  area->setBackgroundColor(ui::Color::whiteColor());
  const auto areaPicture = ui::render(*area, 2);
  // Both hairlines, at the top and bottom edges of the centre row, are tinted and alike in both
  // pictures. The point 4 below each is white, so each line is thinner than that.
  for (const double y : {middle, middle + ui::PickerView::kRowHeight}) {
    EXPECT_NE(picture->colorAtPoint({4, y}), ui::Color::whiteColor()) << y;
    EXPECT_EQ(picture->colorAtPoint({4, y}), areaPicture->colorAtPoint({4, y})) << y;
    EXPECT_EQ(picture->colorAtPoint({4, y + 4}), ui::Color::whiteColor()) << y;
  }
}

}  // namespace
