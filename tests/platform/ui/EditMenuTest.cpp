#include <gtest/gtest.h>

#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"
#include "support/UiTest.h"

namespace {

using ui::MenuItem;
using ui::Rect;

// A message bubble's row: it copies its text, forwards and deletes.
struct MessageRow : ui::View, ui::EditMenuResponder {
  using View::View;
  std::string text = "明天见";
  std::vector<std::string> performed;
  bool canPerformAction(const std::string& action) override {
    return action == "delete:" || action == "copyed:" || action == "transpond:";
  }
  void performAction(const std::string& action) override {
    performed.push_back(action);
    if (action == "copyed:") ui::Pasteboard::general().setString(text);
  }
};

class EditMenuTest : public velmo_test::UiTest {};

TEST_F(EditMenuTest, TheMenuShowsWhatItsResponderCanDoAndAChoiceHidesItBeforeItIsPerformed) {
  auto row = std::make_shared<MessageRow>(Rect(0, 100, 320, 60));
  auto bubble = std::make_shared<ui::View>(Rect(60, 5, 200, 50));
  row->addSubview(bubble);
  window->addSubview(row);
  std::vector<std::string> seen;
  std::vector<platform::ObserverToken> tokens;
  for (const char* name : {ui::kMenuControllerWillShowMenuNotification, ui::kMenuControllerDidShowMenuNotification,
                           ui::kMenuControllerWillHideMenuNotification, ui::kMenuControllerDidHideMenuNotification}) {
    tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        name, [&](const platform::Notification& n) { seen.push_back(n.name.substr(16)); }));
  }
  auto& menu = ui::MenuController::shared();
  menu.setMenuItems({{"拷贝", "copyed:"}, {"转发", "transpond:"}, {"收藏", "favorite:"}});
  menu.setTargetRect(bubble->bounds(), *bubble);
  menu.setMenuVisible(true, true);
  ASSERT_TRUE(menu.isMenuVisible());
  EXPECT_EQ(menu.visibleItems(),
            (std::vector<MenuItem>{{"删除", "delete:"}, {"拷贝", "copyed:"}, {"转发", "transpond:"}}));
  EXPECT_FALSE(ui::Pasteboard::general().string().has_value());

  ASSERT_ACTS(ui::tapMenuItem("拷贝"));
  EXPECT_EQ(row->performed, (std::vector<std::string>{"copyed:"}));
  EXPECT_EQ(ui::Pasteboard::general().string(), "明天见");
  EXPECT_FALSE(menu.isMenuVisible());
  EXPECT_EQ(seen, (std::vector<std::string>{"WillShowMenuNotification", "DidShowMenuNotification",
                                            "WillHideMenuNotification", "DidHideMenuNotification"}));
  EXPECT_FALSE(ui::tapMenuItem("转发").ok) << "the menu is gone";

  // A target no responder stands behind shows no menu.
  auto plain = std::make_shared<ui::View>(Rect(0, 300, 100, 40));
  window->addSubview(plain);
  menu.setTargetRect(plain->bounds(), *plain);
  menu.setMenuVisible(true);
  EXPECT_FALSE(menu.isMenuVisible());
  EXPECT_EQ(seen.size(), 4u);
}

}  // namespace
