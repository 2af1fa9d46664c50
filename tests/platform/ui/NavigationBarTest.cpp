#include <gtest/gtest.h>

#include "platform/intl/DeviceLocale.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "support/UiTest.h"

namespace {

using std::chrono::milliseconds;
using ui::Rect;

class NavigationBarTest : public velmo_test::UiTest {
 protected:
  static std::shared_ptr<ui::ViewController> titled(const std::string& title) {
    auto screen = std::make_shared<ui::ViewController>();
    screen->setTitle(title);
    return screen;
  }
  static std::shared_ptr<ui::Button> item(double width) { return std::make_shared<ui::Button>(Rect(0, 0, width, 44)); }
};

int pixelsWhere(const ui::Image& picture, const Rect& r, const std::function<bool(const ui::Color&)>& looks) {
  int count = 0;
  for (double y = r.minY() + 0.25; y < r.maxY(); y += 0.5) {
    for (double x = r.minX() + 0.25; x < r.maxX(); x += 0.5) count += looks(picture.colorAtPoint({x, y}));
  }
  return count;
}

// As the phone's: the screen below's title, its own word for "back" when that title leaves the middle no room,
// the chevron alone when not even that fits; a tap pops.
TEST_F(NavigationBarTest, APushedScreenWithoutALeftItemShowsTheBackButtonThatPopsIt) {
  struct Case {
    const char* locale;
    const char* below;
    const char* top;
    const char* shown;
  };
  const Case cases[] = {
      {"zh_CN", "首页", "详情", "首页"},
      {"zh_CN", "附近的商家和优惠活动", "详情", "返回"},
      {"en_US", "附近的商家和优惠活动", "详情", "Back"},
      {"zh_CN", "首页", "一个很长很长很长很长很长的标题", "<"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(platform::intl::DeviceLocale::current().setLocale(c.locale));
    auto first = titled(c.below);
    auto nav = std::make_shared<ui::NavigationController>(first);
    window->setRootViewController(nav);
    nav->pushViewController(titled(c.top), false);
    auto back = nav->navigationBar().backButton();
    ASSERT_NE(back, nullptr) << c.shown;
    nav->view()->layoutIfNeeded();
    const std::string line = ui::describeLine(*back);
    EXPECT_TRUE(line.starts_with("NavigationBackButton (0,0,") &&
                line.ends_with(",44) \"" + std::string(c.shown) + "\""))
        << line;
    EXPECT_NE(ui::describe().find(line), std::string::npos) << ui::describe();
    // Left of the title, which stays in the middle.
    EXPECT_LE(back->frame().maxX(), nav->navigationBar().titleLabel()->frame().minX()) << c.shown;
    ASSERT_ACTS(ui::tap(*back));
    app.advance(milliseconds(400));
    EXPECT_EQ(nav->topViewController(), first) << c.shown;
    EXPECT_EQ(nav->navigationBar().backButton(), nullptr) << c.shown;
    EXPECT_EQ(ui::describe().find("NavigationBackButton"), std::string::npos) << c.shown;
  }
}

TEST_F(NavigationBarTest, TheFirstScreenAndAScreenWithItsOwnLeftItemShowNoBackButton) {
  auto nav = std::make_shared<ui::NavigationController>(titled("首页"));
  window->setRootViewController(nav);
  EXPECT_EQ(nav->navigationBar().backButton(), nullptr) << "the stack's first screen";
  auto own = titled("详情");
  auto left = item(64);
  own->navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(left));
  nav->pushViewController(own, false);
  EXPECT_EQ(nav->navigationBar().backButton(), nullptr);
  EXPECT_EQ(left->superview().get(), &nav->navigationBar());
  // A screen that drops its own item later gets the bar's back button, which keeps the title below it.
  own->navigationItem().setLeftBarButtonItem(nullptr);
  ASSERT_NE(nav->navigationBar().backButton(), nullptr);
  nav->view()->layoutIfNeeded();
  EXPECT_EQ(nav->navigationBar().backButton()->currentTitle(), "首页");
  auto hiding = titled("设置");
  hiding->navigationItem().setHidesBackButton(true);
  nav->pushViewController(hiding, false);
  EXPECT_EQ(nav->navigationBar().backButton(), nullptr);
}

// The title stands in the middle of the bar when it fits between the items; otherwise as near the middle as the
// room between them lets it; it is cut only when it is wider than that whole room.
TEST_F(NavigationBarTest, ATitleMovesIntoTheFreeRoomAndIsCutOnlyWhenTheRoomIsTooNarrow) {
  struct Case {
    const char* title;
    double left;   // width of the left item, 0: none
    double right;  // width of the right item, 0: none
    double x;
    double width;
  };
  // Bold 17: a CJK character is 17 points wide.
  const Case cases[] = {
      {"湘味小馆门店", 0, 0, 109, 102},             // in the middle
      {"湘味小馆门店", 100, 0, 116, 102},           // moved right, clear of the left item (16 to 116)
      {"湘味小馆门店门店", 0, 120, 48, 136},        // moved left, clear of the right item (184 to 304)
      {"湘味小馆门店门店门店", 88, 100, 104, 100},  // cut to the room between 104 and 204
  };
  for (const auto& c : cases) {
    auto screen = titled(c.title);
    if (c.left > 0) screen->navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(item(c.left)));
    if (c.right > 0) screen->navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(item(c.right)));
    auto nav = std::make_shared<ui::NavigationController>(screen);
    window->setRootViewController(nav);
    nav->view()->layoutIfNeeded();
    const Rect frame = nav->navigationBar().titleLabel()->frame();
    EXPECT_EQ(frame.x(), c.x) << c.title << " " << c.left << " " << c.right;
    EXPECT_EQ(frame.width(), c.width) << c.title << " " << c.left << " " << c.right;
  }
}

// From system 7 on the bar's background reaches up under the status bar, and the status bar draws its marks on
// it: nothing of the screen (the stack's own colour, a menu parked above the screen's top) shows in the strip.
// Without a bar, the strip shows the screen with the marks over it.
TEST_F(NavigationBarTest, TheBarFillsTheStatusBarsStripWhereTheStatusBarDrawsItsMarks) {
  const ui::Color bar = ui::Color::rgb255(31, 41, 42);
  ui::Appearance::shared().navigationBar.barTintColor = bar;
  ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
  auto screen = titled("附近商家");
  auto nav = std::make_shared<ui::NavigationController>(screen);
  window->setRootViewController(nav);
  nav->view()->setBackgroundColor(ui::Color::redColor());
  auto parked = std::make_shared<ui::View>(Rect(0, -120, 320, 120));
  parked->setBackgroundColor(ui::Color::whiteColor());
  screen->view()->addSubview(parked);
  auto isBar = [&](const ui::Color& c) { return c.red255() == 31 && c.green255() == 41 && c.blue255() == 42; };
  auto isLight = [](const ui::Color& c) { return c.red255() > 150 && c.green255() > 150 && c.blue255() > 150; };
  auto picture = ui::render(*window, 2);
  // Between the signal and the time, and between the time and the battery: the bar's colour only.
  EXPECT_EQ(pixelsWhere(*picture, Rect(70, 0, 60, 20), isBar), 60 * 20 * 4);
  EXPECT_EQ(pixelsWhere(*picture, Rect(190, 0, 90, 20), isBar), 90 * 20 * 4);
  EXPECT_GT(pixelsWhere(*picture, Rect(140, 0, 40, 20), isLight), 40) << "the time";
  EXPECT_GT(pixelsWhere(*picture, Rect(288, 0, 32, 20), isLight), 40) << "the battery";
  EXPECT_GT(pixelsWhere(*picture, Rect(0, 0, 40, 20), isLight), 40) << "the signal";

  // The dark marks of the default style, over a screen without a bar.
  ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::Default);
  nav->setNavigationBarHidden(true, false);
  screen->view()->setBackgroundColor(ui::Color::whiteColor());
  picture = ui::render(*window, 2);
  auto isDark = [](const ui::Color& c) { return c.red255() < 100 && c.green255() < 100 && c.blue255() < 100; };
  EXPECT_GT(pixelsWhere(*picture, Rect(140, 0, 40, 20), isDark), 40) << "the time";
  EXPECT_EQ(pixelsWhere(*picture, Rect(70, 0, 60, 20), isBar), 0);
}

}  // namespace
