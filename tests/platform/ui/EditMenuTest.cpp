#include <gtest/gtest.h>

#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/EditMenuView.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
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

// Pixels of the picture in the rectangle (points, sampled at the 2x pixels) that are drawn near black.
int menuDarkPixels(const ui::Image& picture, const Rect& r) {
  int count = 0;
  for (double y = r.minY(); y < r.maxY(); y += 0.5) {
    for (double x = r.minX(); x < r.maxX(); x += 0.5) {
      const ui::Color c = picture.colorAtPoint({x, y});
      if (c.alpha > 0.5 && c.red < 0.3 && c.green < 0.3 && c.blue < 0.3) ++count;
    }
  }
  return count;
}

// The menu as a person sees it: a dark bar of the commands standing over the target with its arrow at it, under
// the target where there is no room above, each command a button whose tap performs it; the menu goes with a
// target that leaves the screen, and a finger cannot reach a command something covers.
TEST_F(EditMenuTest, TheMenuIsDrawnAtItsTargetAndItsCommandsAreButtons) {
  window->setBackgroundColor(ui::Color::whiteColor());
  auto row = std::make_shared<MessageRow>(Rect(0, 200, 320, 60));
  auto bubble = std::make_shared<ui::View>(Rect(60, 5, 200, 50));
  row->addSubview(bubble);
  window->addSubview(row);
  auto& menu = ui::MenuController::shared();
  menu.setMenuItems({{"拷贝", "copyed:"}, {"转发", "transpond:"}});
  menu.setTargetRect(bubble->bounds(), *bubble);
  menu.setMenuVisible(true);

  const std::string shown = ui::describe();
  EXPECT_NE(shown.find("EditMenuView"), std::string::npos) << shown;
  for (const char* title : {"删除", "拷贝", "转发"}) {
    auto button = ui::findByText(title);
    ASSERT_TRUE(button) << title << "\n" << shown;
    EXPECT_EQ(button->className(), "Button");
  }
  auto drawn = menu.menuView();
  ASSERT_TRUE(drawn);
  EXPECT_TRUE(drawn->standsAbove());
  const Rect bar = drawn->frame();
  EXPECT_DOUBLE_EQ(bar.maxY(), 205) << "the arrow's tip on the bubble's top";
  EXPECT_DOUBLE_EQ(bar.midX(), 160) << "centred on the bubble";
  auto picture = ui::render(*window, 2);
  EXPECT_GT(menuDarkPixels(*picture, {bar.x(), bar.y(), bar.width(), ui::EditMenuView::kBarHeight}),
            bar.width() * ui::EditMenuView::kBarHeight * 2)
      << "a dark bar";
  EXPECT_GT(menuDarkPixels(*picture, {158, 200, 4, 4}), 0) << "the arrow over the bubble's middle";
  EXPECT_EQ(menuDarkPixels(*picture, {bar.x(), 200, 8, 5}), 0) << "the arrow only at the middle";
  EXPECT_EQ(menuDarkPixels(*picture, {0, 100, bar.x() - 1, 160}) + menuDarkPixels(*picture, {60, 206, 200, 49}), 0)
      << "nothing beside the bar, nothing over the bubble";

  // A tap on the drawn command performs it and the bar is gone from the picture.
  ASSERT_ACTS(ui::tapText("转发"));
  EXPECT_EQ(row->performed, std::vector<std::string>{"transpond:"});
  EXPECT_FALSE(menu.isMenuVisible());
  EXPECT_FALSE(menu.menuView());
  EXPECT_EQ(menuDarkPixels(*ui::render(*window, 2), bar), 0);

  // No room above the bubble under the status bar: the bar stands under it, its arrow pointing up.
  row->setFrame({0, 22, 320, 60});
  menu.setTargetRect(bubble->bounds(), *bubble);
  menu.setMenuVisible(true);
  drawn = menu.menuView();
  ASSERT_TRUE(drawn);
  EXPECT_FALSE(drawn->standsAbove());
  EXPECT_DOUBLE_EQ(drawn->frame().minY(), 77);
  EXPECT_GT(menuDarkPixels(*ui::render(*window, 2), {158, 78, 4, 4}), 0) << "the arrow under the bubble's middle";

  // Something laid over the bar takes the finger.
  auto mask = std::make_shared<ui::View>(window->bounds());
  window->addSubview(mask);
  const ui::ActionResult covered = ui::tapMenuItem("拷贝");
  EXPECT_FALSE(covered.ok);
  EXPECT_NE(covered.why.find("covered"), std::string::npos) << covered.why;
  EXPECT_EQ(row->performed.size(), 1u);
  mask->removeFromSuperview();

  // The bubble's row leaves the screen: the menu goes with it at the next look.
  row->removeFromSuperview();
  EXPECT_EQ(ui::describe().find("EditMenuView"), std::string::npos);
  EXPECT_FALSE(menu.isMenuVisible());
  EXPECT_FALSE(ui::tapMenuItem("拷贝").ok);
  EXPECT_EQ(row->performed.size(), 1u);
}

}  // namespace
