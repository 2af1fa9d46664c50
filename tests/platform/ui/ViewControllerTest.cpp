/*
 * Checks the life-cycle calls and view-tree changes made by navigation stacks, tab bars, modal
 * presentation, the back swipe, the navigation bar's items and the application object. Each Screen
 * appends its callbacks to the fixture's log. take() empties that log, so each expectation sees
 * only the calls made since the last one. Animated transitions deliver their "did" calls only
 * after the test clock advances 350 ms, while non-animated ones deliver all of their calls at
 * once. The final test puts a screen that sets its edges in viewDidLoad into both the root and a
 * pushed position of a stack.
 */
#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"

namespace {

using std::chrono::milliseconds;

using Log = std::vector<std::string>;

// A screen that writes its life-cycle calls to a shared log.
class Screen : public ui::ViewController {
 public:
  // The title is the name, so the navigation bar's title label and text lookups find the screen by
  // it.
  Screen(std::string name, Log& log) : name_(std::move(name)), log_(log) { setTitle(name_); }
  void viewDidLoad() override { log_.push_back(name_ + " load"); }
  void viewWillAppear(bool) override { log_.push_back(name_ + " will appear"); }
  void viewDidAppear(bool) override { log_.push_back(name_ + " did appear"); }
  void viewWillDisappear(bool) override { log_.push_back(name_ + " will disappear"); }
  void viewDidDisappear(bool) override { log_.push_back(name_ + " did disappear"); }

 private:
  std::string name_;
  // This refers to the fixture's log, so a Screen must not be called after its fixture is gone.
  Log& log_;
};

class ViewControllerTest : public velmo_test::UiTest {
 protected:
  std::shared_ptr<Screen> screen(const std::string& name) { return std::make_shared<Screen>(name, log); }
  // Swapping hands back everything logged and leaves log empty for the next step.
  Log take() {
    Log taken;
    taken.swap(log);
    return taken;
  }
  Log log;
};

TEST_F(ViewControllerTest, PushAndPopCallTheDisappearingScreenFirst) {
  auto a = screen("A");
  auto nav = std::make_shared<ui::NavigationController>(a);
  window->setRootViewController(nav);
  // Becoming the window's root loads the screen and runs appearance at once, with no transition.
  EXPECT_EQ(take(), (Log{"A load", "A will appear", "A did appear"}));
  EXPECT_EQ(a->navigationController(), nav);

  auto b = screen("B");
  nav->pushViewController(b, true);
  // B loads before any appearance call. Then the disappearing screen is told before the appearing
  // one, and both "did" calls wait for the animation.
  EXPECT_EQ(take(), (Log{"B load", "A will disappear", "B will appear"}));
  EXPECT_TRUE(nav->isInTransition());
  // At 349 ms nothing has finished, and the 1 ms that follows reaches the 350 ms end of the
  // transition.
  app.advance(milliseconds(349));
  EXPECT_TRUE(log.empty());
  app.advance(milliseconds(1));
  EXPECT_EQ(take(), (Log{"A did disappear", "B did appear"}));
  EXPECT_EQ(a->view()->superview(), nullptr);
  EXPECT_EQ(b->view()->superview(), nav->view());
  EXPECT_EQ(nav->navigationBar().titleLabel()->text(), "B");

  // A non-animated pop delivers both "will" calls, then both "did" calls, in one step.
  EXPECT_EQ(nav->popViewControllerAnimated(false), b);
  EXPECT_EQ(take(), (Log{"B will disappear", "A will appear", "B did disappear", "A did appear"}));
  EXPECT_EQ(b->navigationController(), nullptr);
  // The root screen is never popped: the call returns nullptr and logs nothing.
  EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr);  // the root stays
  EXPECT_TRUE(log.empty());
}

TEST_F(ViewControllerTest, PoppingSeveralScreensTellsOnlyTheOnesOnScreen) {
  auto a = screen("A");
  auto nav = std::make_shared<ui::NavigationController>(a);
  window->setRootViewController(nav);
  auto b = screen("B");
  auto c = screen("C");
  auto d = screen("D");
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);
  nav->pushViewController(d, false);
  take();
  // Both C and D are removed and returned, but C was never on screen, so only D and B get
  // appearance calls.
  auto popped = nav->popToViewController(*b, false);
  EXPECT_EQ(popped.size(), 2u);
  EXPECT_EQ(take(), (Log{"D will disappear", "B will appear", "D did disappear", "B did appear"}));
  nav->pushViewController(c, true);
  // The animated push of C is still running, so its "did" calls come first, followed by the pop's
  // four calls.
  nav->popToRootViewControllerAnimated(false);  // finishes the running push first
  EXPECT_EQ(take(), (Log{"B will disappear", "C will appear", "B did disappear", "C did appear", "C will disappear",
                         "A will appear", "C did disappear", "A did appear"}));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  // Popping to root dropped C, so asking to pop to it removes nothing.
  EXPECT_TRUE(nav->popToViewController(*c, false).empty());  // not in the stack
}

TEST_F(ViewControllerTest, SwitchingTabsMovesAppearanceAndLoadsATabOnFirstShow) {
  auto a = screen("A");
  auto b = screen("B");
  auto tabs = std::make_shared<ui::TabBarController>();
  auto first = std::make_shared<ui::NavigationController>(a);
  auto second = std::make_shared<ui::NavigationController>(b);
  first->tabBarItem().setTitle("A");
  second->tabBarItem().setTitle("B");
  tabs->setViewControllers({first, second});
  window->setRootViewController(tabs);
  // Only the selected tab's screen loads. B is loaded later, on its first showing.
  EXPECT_EQ(take(), (Log{"A load", "A will appear", "A did appear"}));
  EXPECT_EQ(a->tabBarController(), tabs);

  // Finds the tab's button by the title set on its tab bar item.
  ASSERT_ACTS(ui::tapText("B"));  // the tab's button
  EXPECT_EQ(tabs->selectedIndex(), 1u);
  EXPECT_EQ(take(), (Log{"A will disappear", "B load", "B will appear", "A did disappear", "B did appear"}));
  tabs->setSelectedIndex(1);
  // Reselecting the current tab and choosing an index past the last tab both leave appearance
  // untouched.
  tabs->setSelectedIndex(5);
  EXPECT_TRUE(log.empty());
  tabs->setSelectedIndex(0);
  EXPECT_EQ(take(), (Log{"B will disappear", "A will appear", "B did disappear", "A did appear"}));
}

TEST_F(ViewControllerTest, TheTabBarHidesForScreensPushedToHideIt) {
  auto a = screen("A");
  auto nav = std::make_shared<ui::NavigationController>(a);
  auto tabs = std::make_shared<ui::TabBarController>();
  tabs->setViewControllers({nav});
  window->setRootViewController(tabs);
  auto plain = screen("plain");
  nav->pushViewController(plain, false);
  EXPECT_FALSE(tabs->tabBar().isHidden());
  // By default a pushed screen's view extends under the bars and fills the 320 × 568 window.
  EXPECT_EQ(plain->view()->frame(), ui::Rect(0, 0, 320, 568));  // under the bars by default
  auto hiding = screen("hiding");
  hiding->setHidesBottomBarWhenPushed(true);
  hiding->setEdgesForExtendedLayout(ui::RectEdge::None);
  nav->pushViewController(hiding, false);
  EXPECT_TRUE(tabs->tabBar().isHidden());
  // With no extended edges, the view starts below the navigation bar at 64. Since the tab bar is
  // hidden, the view runs to the window's bottom: 568 − 64 = 504.
  EXPECT_EQ(hiding->view()->frame(), ui::Rect(0, 64, 320, 504));
  nav->pushViewController(screen("after"), false);
  // The tab bar stays hidden as long as the screen that hid it is in the stack beneath the top.
  EXPECT_TRUE(tabs->tabBar().isHidden());  // until the hiding screen is popped
  nav->popToViewController(*plain, false);
  EXPECT_FALSE(tabs->tabBar().isHidden());
}

TEST_F(ViewControllerTest, ModalScreensCoverTheWindowAndCompleteAfterTheirTransition) {
  auto a = screen("A");
  auto nav = std::make_shared<ui::NavigationController>(a);
  window->setRootViewController(nav);
  take();
  auto m = screen("M");
  int completions = 0;
  // The completion counter checks that each completion runs exactly once, and that it runs at the
  // end of the transition.
  a->presentViewController(m, true, [&] { ++completions; });
  EXPECT_EQ(take(), (Log{"M load", "A will disappear", "M will appear"}));
  EXPECT_EQ(nav->presentedViewController(), m);  // presented from the outermost container
  EXPECT_EQ(m->presentingViewController(), nav);
  app.advance(milliseconds(350));
  EXPECT_EQ(take(), (Log{"A did disappear", "M did appear"}));
  EXPECT_EQ(completions, 1);
  // The presented view is the window's last subview, so it sits on top, and the covered
  // container's view is taken out.
  EXPECT_EQ(window->subviews().back(), m->view());
  EXPECT_EQ(nav->view()->superview(), nullptr);

  // Non-animated: the four calls and the completion all happen within this call.
  m->dismissViewController(false, [&] { ++completions; });
  EXPECT_EQ(take(), (Log{"M will disappear", "A will appear", "M did disappear", "A did appear"}));
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  EXPECT_EQ(m->presentingViewController(), nullptr);
  EXPECT_EQ(nav->view()->superview(), window);
  a->dismissViewController(false, [&] { ++completions; });  // nothing presented: nothing happens
  EXPECT_EQ(completions, 2);
}

TEST_F(ViewControllerTest, WithAnimationsDisabledAnimatedTransitionsEndAtOnce) {
  // This switch is not reset here, so every transition in this test finishes immediately.
  ui::View::setAnimationsEnabled(false);
  auto a = screen("A");
  auto nav = std::make_shared<ui::NavigationController>(a);
  window->setRootViewController(nav);
  take();
  nav->pushViewController(screen("B"), true);
  // The animated push still logs the load and both "will" calls before the "did" calls, but all of
  // them arrive in this one step.
  EXPECT_EQ(take(), (Log{"B load", "A will disappear", "B will appear", "A did disappear", "B did appear"}));
}

TEST_F(ViewControllerTest, TheBackSwipeNeedsAnAnsweringDelegateOnceAScreenHasItsOwnLeftItem) {
  // The delegate overrides nothing. Merely having one installed is what allows the swipe below.
  struct Delegate : ui::GestureRecognizerDelegate {};
  auto a = screen("A");
  auto nav = std::make_shared<ui::NavigationController>(a);
  window->setRootViewController(nav);
  EXPECT_FALSE(ui::swipeBack(*nav).ok);  // nothing to go back to
  auto b = screen("B");
  nav->pushViewController(b, false);
  EXPECT_ACTS(ui::swipeBack(*nav));
  // The swipe pops with animation, and the 350 ms finishes it.
  app.advance(milliseconds(350));
  EXPECT_EQ(nav->topViewController(), a);

  nav->pushViewController(b, false);
  b->navigationItem().setLeftBarButtonItem(
      std::make_shared<ui::BarButtonItem>(std::make_shared<ui::Button>(ui::Rect(0, 0, 64, 44))));
  // Once B has its own left item, the swipe is refused while there is no delegate.
  EXPECT_FALSE(ui::swipeBack(*nav).ok);
  auto delegate = std::make_shared<Delegate>();
  nav->interactivePopGestureRecognizer()->setDelegate(delegate);
  EXPECT_ACTS(ui::swipeBack(*nav));
}

TEST_F(ViewControllerTest, TheNavigationBarShowsTheTopScreensItems) {
  auto a = screen("首页");
  auto nav = std::make_shared<ui::NavigationController>(a);
  window->setRootViewController(nav);
  auto right = std::make_shared<ui::Button>(ui::Rect(0, 0, 74, 44));
  right->setTitle("保存", ui::ControlState::Normal);
  a->navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(right));
  // A bar item's button is moved into the navigation bar itself.
  EXPECT_EQ(right->superview().get(), &nav->navigationBar());
  nav->view()->layoutIfNeeded();
  // After layout, the 74-wide button ends at 304, which is 16 short of the 320-wide window's right
  // edge.
  EXPECT_EQ(right->frame(), ui::Rect(230, 0, 74, 44));
  EXPECT_EQ(ui::findByText("首页")->className(), "Label");
  nav->pushViewController(screen("详情"), false);
  // The bar shows only the top screen's items, so pushing removes A's button.
  EXPECT_EQ(right->superview(), nullptr);
  // The title below shows only on the back button now.
  EXPECT_EQ(ui::findByText("首页")->className(), "NavigationBackButton");
}

TEST_F(ViewControllerTest, TheApplicationPassesOnItsLifeCycleAndOpensUrls) {
  struct Delegate : ui::ApplicationDelegate {
    bool didFinishLaunching(ui::Application&, const ui::LaunchOptions& o) override {
      calls.push_back("launch " + o.url.value_or(""));
      return true;
    }
    void didBecomeActive(ui::Application&) override { calls.push_back("active"); }
    void willResignActive(ui::Application&) override { calls.push_back("resign"); }
    void didEnterBackground(ui::Application&) override { calls.push_back("background"); }
    void willEnterForeground(ui::Application&) override { calls.push_back("foreground"); }
    void willTerminate(ui::Application&) override { calls.push_back("terminate"); }
    bool openURL(ui::Application&, const std::string& url, const std::string& source) override {
      calls.push_back("open " + url + " from " + source);
      return true;
    }
    Log calls;
  };
  auto delegate = std::make_shared<Delegate>();
  auto& application = ui::Application::shared();
  application.setDelegate(delegate);
  // The launch options here carry only a URL. didFinishLaunching receives it, and launch returns
  // its result.
  EXPECT_TRUE(application.launch({"velmo://start", std::nullopt, nullptr}));
  application.enterBackground();
  EXPECT_EQ(application.applicationState(), ui::ApplicationState::Background);
  application.enterForeground();
  EXPECT_TRUE(application.handleOpenURL("wx123://pay", "com.tencent.xin"));
  application.terminate();
  // Launching is followed by "active". Entering the background first resigns active, and returning
  // to the foreground becomes active again.
  EXPECT_EQ(delegate->calls, (Log{"launch velmo://start", "active", "resign", "background", "foreground", "active",
                                  "open wx123://pay from com.tencent.xin", "terminate"}));
  EXPECT_EQ(application.keyWindow(), window);
  EXPECT_TRUE(window->isKeyWindow());
  application.setApplicationIconBadgeNumber(3);
  EXPECT_EQ(application.applicationIconBadgeNumber(), 3);
  // A tel: URL opens, while "weixin" fails until its scheme is added. canOpenURL then matches the
  // scheme regardless of case.
  EXPECT_TRUE(application.openURL("tel:4008001234"));
  EXPECT_FALSE(application.openURL("weixin://"));
  application.addOpenableScheme("weixin");
  EXPECT_TRUE(application.canOpenURL("WEIXIN://"));
  // Only the URL that actually opened is recorded. canOpenURL records nothing.
  EXPECT_EQ(application.openedURLs(), (Log{"tel:4008001234"}));
}

}  // namespace

namespace {

// A screen that keeps its view clear of the bars, decided once its view has loaded.
class BarAwareScreen : public ui::ViewController {
 public:
  // The edges are set only once the view has loaded, after the controller is built, so the stack
  // must read them at that point.
  void viewDidLoad() override { setEdgesForExtendedLayout(ui::RectEdge::None); }
};

// The edges a screen chooses in viewDidLoad place it, whether it is the stack's first screen or a pushed one.
TEST_F(ViewControllerTest, AScreenChoosesItsEdgesWhenItsViewLoads) {
  auto first = std::make_shared<BarAwareScreen>();
  auto nav = std::make_shared<ui::NavigationController>(first);
  window->setRootViewController(nav);
  // The first screen's top edge is where the bar ends. Any value above 0 shows that the edges were
  // applied.
  const double barBottom = first->view()->frame().y();
  EXPECT_GT(barBottom, 0) << "the first screen starts below the bar";
  auto pushed = std::make_shared<BarAwareScreen>();
  nav->pushViewController(pushed, false);
  // Pending layout runs before the pushed screen's frame is read.
  app.runUntilIdle();
  EXPECT_EQ(pushed->view()->frame().y(), barBottom);
}

}  // namespace
