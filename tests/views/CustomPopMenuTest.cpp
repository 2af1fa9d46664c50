/*
 * Tests CustomPopMenu, a drop-down list that covers its host view, places a 120-wide table at the
 * screen's right edge, and grows it over 200 ms from the origin set by setOriginY. A chosen row or
 * an outside tap collapses the table at once and removes the menu once the 200 ms animation ends.
 * A chosen row's index goes to the delegate.
 */
#include <gtest/gtest.h>

#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"
#include "views/CustomPopMenu.h"

namespace {

using std::chrono::milliseconds;
using ui::Rect;

// Records each reported index in order.
struct Chooser : CustomPopMenuDelegate {
  std::vector<long> chosen;
  void didSelectOptionWithIndex(long index) override { chosen.push_back(index); }
};

class CustomPopMenuTest : public velmo_test::UiTest {
 protected:
  CustomPopMenuTest() {
    menu = std::make_shared<CustomPopMenu>(window, std::vector<std::string>{"群资料", "保存到通讯录", "清空聊天记录"});
    menu->setOriginY(64);
    menu->setDelegate(chooser);
  }
  std::shared_ptr<CustomPopMenu> menu;
  std::shared_ptr<Chooser> chooser = std::make_shared<Chooser>();
};

TEST_F(CustomPopMenuTest, TheMenuDropsDownAtTheRightEdgeAndReportsTheChosenRow) {
  // The menu covers the whole window, so taps outside the table reach it and close it.
  EXPECT_EQ(menu->frame(), window->bounds());
  EXPECT_EQ(menu->selectedIndex(), -1);
  EXPECT_EQ(menu->menuTableView()->frame(), Rect());
  menu->show();
  EXPECT_EQ(menu->superview(), window);
  // x 200 is 320 − 120, flush right; the height is 3 rows × 44 = 132. The model frame takes its
  // end value at once, while the shown frame starts at height 0.
  EXPECT_EQ(menu->menuTableView()->frame(), Rect(200, 64, 120, 3 * 44));
  EXPECT_EQ(menu->menuTableView()->presentationFrame(), Rect(200, 64, 120, 0));
  app.advance(milliseconds(200));
  EXPECT_EQ(menu->menuTableView()->presentationFrame(), Rect(200, 64, 120, 132));
  auto cell = menu->menuTableView()->cellForRowAtIndexPath({0, 1});
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->backgroundColor(), ui::Color::blackColor().withAlpha(0.8));
  EXPECT_EQ(cell->textLabel()->font(), ui::Font::boldSystemFont(15));
  EXPECT_EQ(cell->separatorInset(), ui::EdgeInsets{}) << "separators run the full width";

  // The choice is reported and kept, the row deselected, and the table collapsed at once; the menu
  // itself leaves only after the 200 ms animation.
  ASSERT_ACTS(ui::tapText("保存到通讯录"));
  EXPECT_EQ(chooser->chosen, (std::vector<long>{1}));
  EXPECT_EQ(menu->selectedIndex(), 1);
  EXPECT_EQ(menu->menuTableView()->indexPathForSelectedRow(), std::nullopt) << "the row is deselected";
  EXPECT_EQ(menu->menuTableView()->frame().height(), 0);
  EXPECT_EQ(menu->superview(), window);
  app.advance(milliseconds(200));
  EXPECT_EQ(menu->superview(), nullptr);
}

TEST_F(CustomPopMenuTest, ATapOutsideTheRowsClosesTheMenuWithoutAChoice) {
  menu->show();
  app.advance(milliseconds(200));
  // (40, 400) lies left of the table's x 200, so the tap closes the menu and reports nothing.
  ASSERT_ACTS(ui::tapAt(*menu, {40, 400}));
  app.advance(milliseconds(200));
  EXPECT_EQ(menu->superview(), nullptr);
  EXPECT_TRUE(chooser->chosen.empty());

  // A delegate that does not answer sees the menu close all the same.
  menu->setDelegate(std::make_shared<CustomPopMenuDelegate>());
  menu->show();
  app.advance(milliseconds(200));
  ASSERT_ACTS(ui::tapText("群资料"));
  app.advance(milliseconds(200));
  EXPECT_EQ(menu->superview(), nullptr);
  EXPECT_EQ(menu->selectedIndex(), 0);
}

TEST_F(CustomPopMenuTest, NewItemsShowAtOnceButTheHeightFollowsOnlyAtTheNextShow) {
  auto narrow = std::make_shared<ui::View>(Rect(0, 0, 200, 300));
  window->addSubview(narrow);
  auto small = std::make_shared<CustomPopMenu>(narrow, std::vector<std::string>{"一"});
  small->setOriginY(10);
  small->show();
  // x 200 comes from the 320-point screen, not from the 200-point-wide host view.
  EXPECT_EQ(small->menuTableView()->frame(), Rect(200, 10, 120, 44)) << "flush with the screen's right edge";
  // The rows reload at once, but the height stays 1 × 44 until the next show makes it 2 × 44 = 88.
  small->resetItems({"一", "二"});
  EXPECT_EQ(small->menuTableView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(small->menuTableView()->frame().height(), 44);
  small->dismiss();
  app.advance(milliseconds(200));
  small->show();
  EXPECT_EQ(small->menuTableView()->frame().height(), 88);
}

}  // namespace
