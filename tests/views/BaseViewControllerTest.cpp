/*
 * Tests BaseViewController screens placed in two navigation stacks under a tab bar on the test's
 * key window. The manual clock is advanced just past push, pop and hide animations before final
 * states are read. The tests cover the custom back button and the left, close and right hooks, and
 * the back swipe. They also cover the loading HUDs, the layout and status bar style that follow
 * the device's system version, and when a screen says it hides the tab bar.
 */
#include <gtest/gtest.h>

#include "platform/device/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"
#include "views/BaseViewController.h"

namespace {

using std::chrono::milliseconds;
using ui::Rect;

// A plain screen with only a title, used for the tab roots and for pushed screens.
class Screen : public BaseViewController {
 public:
  explicit Screen(std::string title) { setTitle(std::move(title)); }
};

// A screen whose back button does something else than going back.
class Guarded : public BaseViewController {
 public:
  // Each hook only counts, so a tap on the back button leaves the screen on its stack.
  void onTapLeftButton() override { ++leftTaps; }
  void onTapRightButton() override { ++rightTaps; }
  void onTapCloseButton() override { ++closeTaps; }
  int leftTaps = 0;
  int rightTaps = 0;
  int closeTaps = 0;
};

class BaseViewControllerTest : public velmo_test::UiTest {
 protected:
  // Two tabs of navigation stacks, as the app has them.
  void showTabs() {
    // Builds fresh stacks on each call and makes the tab bar the window's root, so the screens are
    // on the window before any check.
    firstRoot = std::make_shared<Screen>("首页");
    secondRoot = std::make_shared<Screen>("我的");
    first = std::make_shared<ui::NavigationController>(firstRoot);
    second = std::make_shared<ui::NavigationController>(secondRoot);
    tabs = std::make_shared<ui::TabBarController>();
    tabs->setViewControllers({first, second});
    window->setRootViewController(tabs);
  }
  std::shared_ptr<Screen> firstRoot, secondRoot;
  std::shared_ptr<ui::NavigationController> first, second;
  std::shared_ptr<ui::TabBarController> tabs;
};

TEST_F(BaseViewControllerTest, RootScreensHaveNoBackButtonAndPushedOnesHaveOneThatPops) {
  showTabs();
  EXPECT_EQ(firstRoot->backButton(), nullptr);
  EXPECT_EQ(firstRoot->navigationItem().leftBarButtonItem(), nullptr);
  tabs->setSelectedIndex(1);
  EXPECT_EQ(secondRoot->backButton(), nullptr);
  EXPECT_EQ(secondRoot->view()->backgroundColor().red255(), 245);
  // The float must equal 245/255 narrowed from double, so the channel is stored as exactly that
  // fraction and not as some nearby rounded value.
  EXPECT_EQ(secondRoot->view()->backgroundColor().red, static_cast<float>(245.0 / 255.0));
  EXPECT_EQ(secondRoot->edgesForExtendedLayout(), ui::RectEdge::All);

  auto detail = std::make_shared<Screen>("详情");
  second->pushViewController(detail, true);
  // 350 ms of manual clock lets the push animation end before the frames are read.
  app.advance(milliseconds(350));
  ASSERT_TRUE(detail->backButton());
  EXPECT_EQ(detail->navigationItem().leftBarButtonItem()->customView(), detail->backButton());
  // A 64 × 44 button whose image is shifted 48 points left by its inset.
  EXPECT_EQ(detail->backButton()->frame().size, (ui::Size{64, 44}));
  EXPECT_EQ(detail->backButton()->visibleImageName(), "ic_actionbar_back.png");
  EXPECT_EQ(detail->backButton()->imageEdgeInsets(), (ui::EdgeInsets{0, -48, 0, 0}));
  EXPECT_EQ(detail->edgesForExtendedLayout(), ui::RectEdge::None);
  // Starts at 64, below the bars. The height is 568 − 64 = 504, the rest of the 568-point screen,
  // because the pushed screen hides the tab bar.
  EXPECT_EQ(detail->view()->frame(), Rect(0, 64, 320, 504));  // below the bars, the tab bar hidden
  EXPECT_TRUE(tabs->tabBar().isHidden());
  // The toolkit's view-tree dump must show the back button 16 points in from the bar's left edge.
  EXPECT_NE(ui::describe().find("Button (16,0,64,44) [ic_actionbar_back.png]"), std::string::npos) << ui::describe();

  // Unlike Guarded below, a plain screen's back tap pops it; after the pop animation, the root is
  // on top and the tab bar shows again.
  ASSERT_ACTS(ui::tap(*detail->backButton()));
  app.advance(milliseconds(350));
  EXPECT_EQ(second->topViewController(), secondRoot);
  EXPECT_FALSE(tabs->tabBar().isHidden());
}

TEST_F(BaseViewControllerTest, AnOverriddenLeftHookKeepsTheScreenAndTheOtherHooksAreCalled) {
  showTabs();
  auto guarded = std::make_shared<Guarded>();
  // Pushed without animation, so no clock advance is needed before tapping.
  first->pushViewController(guarded, false);
  ASSERT_ACTS(ui::tap(*guarded->backButton()));
  EXPECT_EQ(guarded->leftTaps, 1);
  EXPECT_EQ(first->topViewController(), guarded);

  // Builds an 88-wide holder: back at x 0 and close at x 44, each 44 × 44, with the back button
  // still routed to the left hook.
  guarded->initBackButtonWithCloseButton();
  auto holder = guarded->navigationItem().leftBarButtonItem()->customView();
  EXPECT_EQ(holder->frame().size, (ui::Size{88, 44}));
  EXPECT_EQ(guarded->backButton()->frame(), Rect(0, 0, 44, 44));
  EXPECT_EQ(guarded->closeButton()->frame(), Rect(44, 0, 44, 44));
  EXPECT_EQ(guarded->closeButton()->visibleImageName(), "ic_actionbar_delete");
  EXPECT_EQ(guarded->closeButton()->imageEdgeInsets(), (ui::EdgeInsets{0, -28, 0, 0}));
  ASSERT_ACTS(ui::tap(*guarded->closeButton()));
  ASSERT_ACTS(ui::tap(*guarded->backButton()));
  EXPECT_EQ(guarded->closeTaps, 1);
  EXPECT_EQ(guarded->leftTaps, 2);

  // A 74-wide title button with white bold 14-point text by default; tapText finds it by its
  // title.
  guarded->initRightButtonWithTitle("保存");
  auto right = guarded->rightButton();
  EXPECT_EQ(right->frame().size, (ui::Size{74, 44}));
  EXPECT_EQ(right->currentTitleColor(), ui::Color::whiteColor());
  EXPECT_EQ(right->titleLabel()->font(), ui::Font::boldSystemFont(14));
  EXPECT_EQ(right->titleEdgeInsets(), (ui::EdgeInsets{0, 28, 0, 0}));
  ASSERT_ACTS(ui::tapText("保存"));
  EXPECT_EQ(guarded->rightTaps, 1);

  // A new right button replaces the old one, which is why the old title can no longer be found.
  guarded->initRightButtonWithTitle("完成", ui::Color::redColor(), ui::Font::systemFont(16));
  EXPECT_EQ(guarded->rightButton()->currentTitleColor(), ui::Color::redColor());
  EXPECT_EQ(guarded->rightButton()->titleLabel()->font(), ui::Font::systemFont(16));
  EXPECT_EQ(ui::findByText("保存"), nullptr);  // replaced

  guarded->initRightButtonWithImage("ic_actionbar_delete");
  EXPECT_EQ(guarded->rightButton()->frame().size, (ui::Size{44, 44}));
  EXPECT_EQ(guarded->rightButton()->imageEdgeInsets(), (ui::EdgeInsets{0, 10, 0, -10}));
  // A left image button also goes to onTapLeftButton, making the third left tap.
  guarded->initLeftButtonWithImage("ic_actionbar_delete");
  ASSERT_ACTS(ui::tap(*guarded->navigationItem().leftBarButtonItem()->customView()));
  EXPECT_EQ(guarded->leftTaps, 3);
}

TEST_F(BaseViewControllerTest, TheBackSwipeStillWorksWithTheCustomBackButton) {
  showTabs();
  auto detail = std::make_shared<Screen>("详情");
  first->pushViewController(detail, false);
  // The pushed screen is the pop gesture's delegate, so the swipe still pops it even though the
  // back item is a custom view.
  EXPECT_EQ(first->interactivePopGestureRecognizer()->delegate().get(),
            static_cast<ui::GestureRecognizerDelegate*>(detail.get()));
  ASSERT_ACTS(ui::swipeBack(*first));
  app.advance(milliseconds(350));
  EXPECT_EQ(first->topViewController(), firstRoot);
}

TEST_F(BaseViewControllerTest, StartLoadingShowsItsTextOrTheDefaultAndStopLoadingHidesEveryHud) {
  showTabs();
  struct Case {
    std::string_view given;
    const char* shown;
  };
  // A null view, an empty string, and spaces mixed with an ideographic space all show the default
  // text; any text with a visible character is shown unchanged.
  for (const Case& c :
       {Case{{}, "加载中..."}, Case{"", "加载中..."}, Case{"  \u3000 ", "加载中..."}, Case{"正在登录", "正在登录"}}) {
    firstRoot->startLoading(c.given);
    EXPECT_EQ(ui::ProgressHUD::allHUDsForView(*firstRoot->view()).back()->labelText(), c.shown);
  }
  // The call with no argument gives an empty label, unlike an empty or null string passed in.
  firstRoot->startLoading();
  EXPECT_EQ(ui::ProgressHUD::allHUDsForView(*firstRoot->view()).back()->labelText(), "");
  // Each startLoading adds a new HUD: four from the loop and one here make five.
  EXPECT_EQ(ui::ProgressHUD::allHUDsForView(*firstRoot->view()).size(), 5u);
  // One stopLoading hides every HUD on the view; 300 ms later all of them are gone.
  firstRoot->stopLoading();
  app.advance(milliseconds(300));
  EXPECT_TRUE(ui::ProgressHUD::allHUDsForView(*firstRoot->view()).empty());
}

// The window-wide HUD goes on top of the window, shows the default text, stays in the window after
// hiding, and is shown again by the next call.
TEST_F(BaseViewControllerTest, TheWindowWideHudIsMadeOnceAndReused) {
  showTabs();
  firstRoot->showProgress(true);
  auto hud = firstRoot->progressHUD();
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->superview(), window);
  EXPECT_EQ(window->subviews().back(), hud);
  EXPECT_EQ(hud->labelText(), "加载中...");
  EXPECT_TRUE(hud->isShowing());
  firstRoot->showProgress(false);
  app.advance(milliseconds(300));
  EXPECT_FALSE(hud->isShowing());
  EXPECT_EQ(hud->superview(), window);  // kept for the next time
  firstRoot->showProgress(true);
  EXPECT_EQ(firstRoot->progressHUD(), hud);
  EXPECT_TRUE(hud->isShowing());
}

TEST_F(BaseViewControllerTest, TheSystemVersionDecidesTheStatusBarAndTheLayoutUnderTheBars) {
  showTabs();
  EXPECT_EQ(firstRoot->preferredStatusBarStyle(), ui::StatusBarStyle::LightContent);
  // Changes the shared device profile; style and layout are read anew, so the same root answers
  // differently.
  platform::Device::current().updateProfile([](platform::DeviceProfile& p) { p.systemVersion = "6.1.4"; });
  EXPECT_EQ(firstRoot->preferredStatusBarStyle(), ui::StatusBarStyle::Default);
  auto old = std::make_shared<Screen>("旧");
  first->pushViewController(old, false);
  // On the older version a pushed screen extends under all edges, where a pushed screen on the
  // newer version gets none, and it still gets a back button.
  EXPECT_EQ(old->edgesForExtendedLayout(), ui::RectEdge::All);
  EXPECT_TRUE(old->backButton());
  platform::Device::current().updateProfile([](platform::DeviceProfile& p) { p.systemVersion = "10.0"; });
  EXPECT_EQ(firstRoot->preferredStatusBarStyle(), ui::StatusBarStyle::LightContent);
}

// A screen outside any stack, or below the top of one, says true; the top screen, or a lone root,
// says false.
TEST_F(BaseViewControllerTest, OnlyAScreenOffTheTopOfItsStackSaysItHidesTheTabBar) {
  showTabs();
  EXPECT_FALSE(firstRoot->hidesBottomBarWhenPushed());
  auto detail = std::make_shared<Screen>("详情");
  EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
  first->pushViewController(detail, false);
  EXPECT_FALSE(detail->hidesBottomBarWhenPushed());
  EXPECT_TRUE(firstRoot->hidesBottomBarWhenPushed());
}

}  // namespace
