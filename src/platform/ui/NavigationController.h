// A stack of screens under a navigation bar. Pushing and popping change the top screen with the appearance
// calls of ViewController.h; the bar shows the top screen's navigation item. A screen pushed while it says
// hidesBottomBarWhenPushed (asked before it joins the stack) hides the tab bar until it is popped. The
// interactive pop gesture (the back swipe) pops the top screen; with no delegate it works only while the top
// screen keeps the standard left item (none of its own). Main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ViewController.h"

namespace ui {

class NavigationController : public ViewController {
 public:
  static constexpr double kStatusBarHeight = 20;

  NavigationController();
  explicit NavigationController(const std::shared_ptr<ViewController>& root);
  ~NavigationController() override;

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
  std::shared_ptr<ViewController> topViewController() const;
  // What is on screen in this stack: the top screen, or what it presents.
  std::shared_ptr<ViewController> visibleViewController() const;

  virtual void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  // The popped screen; null when only the root is left.
  std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
  // Pops down to `controller`; nothing when it is not in the stack.
  std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController& controller, bool animated);

  NavigationBar& navigationBar() { return *bar_; }
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated);
  const std::shared_ptr<PanGestureRecognizer>& interactivePopGestureRecognizer() const { return popGesture_; }

  // Whether a screen in the stack hides the tab bar.
  bool isBottomBarHidden() const;
  bool isInTransition() const { return static_cast<bool>(finishTransition_); }

  void loadView() override;

 protected:
  std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;

 private:
  struct Entry;
  void replaceTop(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                  std::vector<std::shared_ptr<ViewController>> leaving, bool animated);
  void finishPendingTransition();
  void showTopItem();
  void placeChild(ViewController& child);
  void bottomBarChanged();

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::vector<bool> hidesBottomBar_;  // per stack entry, as asked when it was pushed
  std::shared_ptr<NavigationBar> bar_;
  std::shared_ptr<PanGestureRecognizer> popGesture_;
  bool barHidden_ = false;
  std::function<void()> finishTransition_;
  unsigned transitionGeneration_ = 0;
};

}  // namespace ui
