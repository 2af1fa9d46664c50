// A screen: it owns its root view, made on first use by loadView() and followed by viewDidLoad(), and hears
// of its appearance in the order the phone's own framework follows. For a change of screen, the disappearing screen's
// will-disappear comes before the appearing screen's will-appear, then did-disappear before did-appear when
// the transition ends: at once when not animated, after kTransitionDuration on the Process clock when
// animated (and at once again when animations are disabled). Made with std::make_shared. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/View.h"

namespace ui {

class NavigationController;
class TabBarController;

enum class StatusBarStyle { Default, LightContent };

// Which edges a screen's view extends under the bars on.
enum class RectEdge : unsigned { None = 0, Top = 1, Left = 2, Bottom = 4, Right = 8, All = 15 };

enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  static constexpr double kTransitionDuration = 0.35;  // seconds

  ViewController();
  virtual ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // --- The view.
  // Loads the view when it is not loaded yet.
  std::shared_ptr<View> view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view);
  // Makes the root view; the default is an empty view the size of the screen.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool) {}
  virtual void viewDidAppear(bool) {}
  virtual void viewWillDisappear(bool) {}
  virtual void viewDidDisappear(bool) {}
  virtual void didReceiveMemoryWarning() {}

  // --- Appearance, driven by containers, windows and presentation; forwarded to the children on screen.
  void beginAppearanceTransition(bool isAppearing, bool animated);
  void endAppearanceTransition();
  AppearanceState appearanceState() const { return appearance_; }

  // --- Title and bar items.
  const std::string& title() const { return title_; }
  // Also the navigation item's title and the tab bar item's title.
  void setTitle(std::string title);
  NavigationItem& navigationItem() { return navigationItem_; }
  TabBarItem& tabBarItem() { return tabBarItem_; }

  // --- Family.
  std::shared_ptr<ViewController> parentViewController() const;
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
  void addChildViewController(const std::shared_ptr<ViewController>& child);
  void removeFromParentViewController();
  // The nearest navigation or tab bar controller up the family; null when none.
  std::shared_ptr<NavigationController> navigationController() const;
  std::shared_ptr<TabBarController> tabBarController() const;

  // --- Modal presentation: the presented screen covers the window; the presenter is the outermost container
  // of this screen (or the screen it already presents, when it does).
  void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion = {});
  // Dismisses what this screen presents, or, when it presents nothing, this screen's own presentation.
  void dismissViewController(bool animated, std::function<void()> completion = {});
  std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
  std::shared_ptr<ViewController> presentingViewController() const;

  // --- Preferences.
  virtual bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
  void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }
  virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
  RectEdge edgesForExtendedLayout() const { return edges_; }
  void setEdgesForExtendedLayout(RectEdge edges) { edges_ = edges; }

 protected:
  // The children whose appearance follows this screen's: by default the children whose views are shown inside
  // this screen's view.
  virtual std::vector<std::shared_ptr<ViewController>> appearanceChildren() const;
  // Runs `done` when a transition ends: at once, or after kTransitionDuration when animated.
  static void afterTransition(bool animated, std::function<void()> done);

 private:
  ViewController* root();

  std::shared_ptr<View> view_;
  std::string title_;
  NavigationItem navigationItem_;
  TabBarItem tabBarItem_;
  ViewController* parent_ = nullptr;  // the owner; it clears this when it goes
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  AppearanceState appearance_ = AppearanceState::Disappeared;
  bool appearanceAnimated_ = false;
  bool hidesBottomBarWhenPushed_ = false;
  RectEdge edges_ = RectEdge::All;
};

}  // namespace ui
