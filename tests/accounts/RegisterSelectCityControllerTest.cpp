// The city chooser: the bundled provinces, sections that open and close, and the two kinds of choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts/AccountScreenTest.h"
#include "accounts/RegisterSelectCityController.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewQuery.h"

namespace {

// Delegate that records every reported choice in order, so a test can check what was reported or
// that nothing was.
struct Chosen : RegisterSelectCityControllerDelegate {
  std::vector<std::string> cities;
  void registerCity(const std::string& city) override { cities.push_back(city); }
};

class RegisterSelectCityControllerTest : public velmo_test::AccountScreenTest {
 protected:
  RegisterSelectCityControllerTest() {
    screen = std::make_shared<RegisterSelectCityController>();
    screen->setDelegate(chosen);
    push(screen);
  }
  // Finds a province's section index by scanning the controller's list. An unknown name records a
  // test failure and falls back to section 0, so the test runs on.
  long section(const std::string& name) const {
    const auto& provinces = screen->proviceArray();
    for (size_t i = 0; i < provinces.size(); ++i) {
      if (provinces[i].state == name) return static_cast<long>(i);
    }
    ADD_FAILURE() << name << " is not in the resource";
    return 0;
  }
  // Section headers are found by the accessibility id "city.section.<index>". Tapping a header
  // toggles that section.
  void tapHeader(long number) {
    auto header = ui::findByAccessibilityId("city.section." + std::to_string(number), screen->view().get());
    ASSERT_TRUE(header);
    ASSERT_ACTS(ui::tap(*header));
    app.runUntilIdle();
  }

  std::shared_ptr<Chosen> chosen = std::make_shared<Chosen>();
  std::shared_ptr<RegisterSelectCityController> screen;
};

TEST_F(RegisterSelectCityControllerTest, SectionsOpenAndCloseAndSeveralMayBeOpen) {
  EXPECT_EQ(screen->title(), "选择城市");
  ASSERT_GT(screen->proviceArray().size(), 4u);
  auto& table = *screen->mainTableView();
  const long guangdong = section("广东");
  const long zhejiang = section("浙江");
  ASSERT_LT(guangdong, zhejiang) << "the opened section stays above the next one's header";
  EXPECT_EQ(table.numberOfRowsInSection(guangdong), 0);
  tapHeader(zhejiang);
  tapHeader(guangdong);
  EXPECT_EQ(table.numberOfRowsInSection(guangdong), static_cast<long>(screen->proviceArray()[guangdong].cities.size()));
  // selectArray() holds the opened section indices as strings, in the order they were tapped.
  // Zhejiang was opened first, so it comes first.
  EXPECT_EQ(screen->selectArray(), (std::vector<std::string>{std::to_string(zhejiang), std::to_string(guangdong)}));
  tapHeader(guangdong);
  EXPECT_EQ(table.numberOfRowsInSection(guangdong), 0) << "a second tap closes it";
  EXPECT_GT(table.numberOfRowsInSection(zhejiang), 0);
  EXPECT_TRUE(chosen->cities.empty());
  EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(RegisterSelectCityControllerTest, AChoiceReportsProvinceAndCityOrTheProvinceAloneAndCloses) {
  const long guangdong = section("广东");
  tapHeader(guangdong);
  ASSERT_ACTS(ui::selectRow(*screen->mainTableView(), {guangdong, 1}));
  app.runUntilIdle();
  // A city row reports "province city", joined by one space. Here that is the second city of
  // Guangdong.
  EXPECT_EQ(chosen->cities, std::vector<std::string>{"广东 " + screen->proviceArray()[guangdong].cities[1]});
  EXPECT_NE(navigation->topViewController(), screen);

  // The first screen closed after its choice, so a new controller is pushed. `screen` is
  // reassigned because tapHeader() searches in its view.
  auto again = std::make_shared<RegisterSelectCityController>();
  again->setDelegate(chosen);
  screen = again;
  push(again);
  // This header opens no rows. The tap itself reports the province name alone and closes the
  // screen.
  tapHeader(section("北京"));
  EXPECT_EQ(chosen->cities.back(), "北京");
  EXPECT_NE(navigation->topViewController(), again);
}

}  // namespace
