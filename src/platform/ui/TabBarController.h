// Tabs of screens (each usually a navigation stack) over a tab bar. Selecting a tab shows its screen with the
// appearance calls of ViewController.h, not animated. The tab bar hides while the selected navigation stack
// holds a screen pushed with hidesBottomBarWhenPushed. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/TabBar.h"
#include "platform/ui/ViewController.h"

namespace ui {

class TabBarController;

class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
};
// A delegate that may refuse a tab the person taps.
class TabBarControllerShouldSelect {
 public:
  virtual ~TabBarControllerShouldSelect() = default;
  virtual bool shouldSelectViewController(TabBarController& tabs, ViewController& controller) = 0;
};
// A delegate told of the tab the person selected.
class TabBarControllerDidSelect {
 public:
  virtual ~TabBarControllerDidSelect() = default;
  virtual void didSelectViewController(TabBarController& tabs, ViewController& controller) = 0;
};

class TabBarController : public ViewController {
 public:
  static constexpr double kTabBarHeight = TabBar::kHeight;

  TabBarController();
  ~TabBarController() override;

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return tabs_; }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
  size_t selectedIndex() const { return selected_; }
  // Out of range: nothing changes. The delegate is not asked: only a person's tap asks it.
  void setSelectedIndex(size_t index);
  std::shared_ptr<ViewController> selectedViewController() const;
  void setSelectedViewController(const ViewController& controller);

  TabBar& tabBar() { return *tabBar_; }
  std::shared_ptr<TabBarControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TabBarControllerDelegate>& delegate) { delegate_ = delegate; }

  // Shows or hides the tab bar after the selected stack changed.
  void updateTabBarVisibility();

  void loadView() override;

 protected:
  std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;

 private:
  void tapped(size_t index);
  void show(size_t index);

  std::vector<std::shared_ptr<ViewController>> tabs_;
  size_t selected_ = 0;
  std::shared_ptr<TabBar> tabBar_;
  std::weak_ptr<TabBarControllerDelegate> delegate_;
};

}  // namespace ui
