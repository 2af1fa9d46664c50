/*
 * Checks the two settings-list cells loaded from their nibs: each must carry a 27 × 27 arrow
 * accessory, and the head cell's configCellData must switch between the signed-in user's name and
 * points and the login invitation, going by what AppDataService holds. The head cases run in order
 * on one cell, so each case also proves the one before left nothing behind.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/session/AppDataService.h"
#include "core/session/UserInfoModel.h"
#include "platform/ui/ImageView.h"
#include "support/TestProcess.h"
#include "views/MoreHeadCell.h"
#include "views/SettingTableViewCell.h"
#include "views/TableViewCellUtils.h"

namespace {

using SettingCellsTest = velmo_test::ProcessTest;

// The list arrow every row of these lists carries once loaded.
void expectListArrow(const ui::TableViewCell& cell) {
  // The cast yields null when the accessory is missing or is not an ImageView; the ASSERT then
  // ends only this helper, not the calling test.
  auto arrow = std::dynamic_pointer_cast<ui::ImageView>(cell.accessoryView());
  ASSERT_TRUE(arrow);
  EXPECT_EQ(arrow->frame().size, ui::Size(27, 27));
  ASSERT_TRUE(arrow->image());
  EXPECT_EQ(arrow->image()->name(), "icon_list_back");
}

TEST_F(SettingCellsTest, BothCellsCarryTheListArrowWhenLoaded) {
  expectListArrow(*table_view_cell_utils::cellFromNib<SettingTableViewCell>());
  expectListArrow(*table_view_cell_utils::cellFromNib<MoreHeadCell>());
}

TEST_F(SettingCellsTest, TheHeadRowShowsTheUserOrTheLoginInvitation) {
  struct Case {
    const char* what;
    bool loggedIn;
    std::optional<std::string> phone;
    std::optional<std::string> nickName;
    std::optional<std::string> total;
    std::string shownName;
    std::string shownPoints;
  };
  // The shown name is the phone when it is non-empty, else the nickname. Points show only the
  // integer part, as 1255.8 → 1255, and a missing total shows 0. A guest's texts are not checked,
  // since those labels are hidden.
  const std::vector<Case> cases = {
      {"a user with a phone number", true, "13800000000", "小王", "1255", "13800000000", "1255"},
      {"a user without a phone number", true, std::nullopt, "小王", "1255.8", "小王", "1255"},
      {"a user whose number is empty", true, "", "小王", std::nullopt, "小王", "0"},
      {"a guest", false, "13800000000", "小王", "1255", "", ""},
      {"the same user again", true, "13800000000", "小王", "7", "13800000000", "7"},
  };
  // The session singleton is the cell's only input here, so every case writes all of its fields
  // before configuring.
  auto& session = AppDataService::instance();
  // One row for every case, as a list reuses it: nothing of the case before may stay.
  auto cell = table_view_cell_utils::cellFromNib<MoreHeadCell>();
  for (const auto& c : cases) {
    auto profile = std::make_shared<UserInfoModel>();
    profile->phone = c.phone;
    profile->nickName = c.nickName;
    session.setUserInfo(profile);
    session.setTotalIntegral(c.total);
    session.setIsLogin(c.loggedIn);

    cell->configCellData();
    // The login invitation and the three user labels are always in opposite visibility states.
    EXPECT_EQ(cell->loginLabel()->isHidden(), c.loggedIn) << c.what;
    for (const auto& label : {cell->userPhoneLabel(), cell->pointsLabel(), cell->pointsValueLabel()}) {
      EXPECT_EQ(label->isHidden(), !c.loggedIn) << c.what;
    }
    if (c.loggedIn) {
      EXPECT_EQ(cell->userPhoneLabel()->text(), c.shownName) << c.what;
      EXPECT_EQ(cell->pointsValueLabel()->text(), c.shownPoints) << c.what;
    }
  }
}

}  // namespace
