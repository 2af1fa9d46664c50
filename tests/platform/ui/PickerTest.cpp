#include <gtest/gtest.h>

#include "platform/runtime/Process.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"

namespace {

using ui::Rect;

// Provinces and their cities, as the area picker shows them.
struct Areas : ui::PickerViewDataSource, ui::PickerViewDelegate {
  std::vector<std::pair<std::string, std::vector<std::string>>> provinces = {
      {"北京", {"北京"}}, {"广东", {"广州", "深圳", "珠海"}}, {"浙江", {"杭州", "宁波"}}};
  size_t province = 0;
  std::vector<std::string> chosen;

  long numberOfComponentsInPickerView(ui::PickerView&) override { return 2; }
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
      picker.selectRow(0, 1, true);
      picker.reloadComponent(1);
    }
  }
};

class PickerTest : public velmo_test::UiTest {};

TEST_F(PickerTest, APersonsSpinTellsTheDelegateAndReloadingKeepsTheChoiceWithinTheRows) {
  auto areas = std::make_shared<Areas>();
  auto picker = std::make_shared<ui::PickerView>(Rect(0, 300, 320, 0));
  EXPECT_EQ(picker->frame().height(), ui::PickerView::kDefaultHeight);
  picker->setDataSource(areas);
  picker->setDelegate(areas);
  window->addSubview(picker);
  EXPECT_NE(ui::findByText("北京 | 北京"), nullptr) << ui::describe();

  ASSERT_ACTS(ui::spinPicker(*picker, 1, 0));
  ASSERT_ACTS(ui::spinPicker(*picker, 2, 1));
  EXPECT_EQ(areas->chosen, (std::vector<std::string>{"0:1", "1:2"}));
  EXPECT_EQ(picker->visibleText(), "广东 | 珠海");

  // Code that selects does not tell the delegate; a shorter component keeps its last row.
  picker->selectRow(0, 0, false);
  areas->province = 0;
  picker->reloadComponent(1);
  EXPECT_EQ(picker->selectedRowInComponent(1), 0);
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
  EXPECT_EQ(picker->date(), now);
  picker->setMaximumDate(now);
  window->addSubview(picker);
  int changes = 0;
  picker->addTarget(ui::ControlEvents::ValueChanged, [&](ui::Control&) { ++changes; });

  picker->setDate(now - hours(24 * 365), true);
  EXPECT_EQ(changes, 0);
  ASSERT_ACTS(ui::spinDatePicker(*picker, now + hours(48)));
  EXPECT_EQ(picker->date(), now) << "moved back to the latest date";
  EXPECT_EQ(changes, 1);
  ASSERT_ACTS(ui::spinDatePicker(*picker, now + hours(24)));
  EXPECT_EQ(changes, 1) << "no change: nothing reported";
  ASSERT_ACTS(ui::spinDatePicker(*picker, now - hours(24 * 30)));
  EXPECT_EQ(changes, 2);
  picker->setDate(now + hours(1));
  EXPECT_EQ(picker->date(), now);
  EXPECT_EQ(picker->visibleText().size(), 10u) << picker->visibleText();
}

}  // namespace
