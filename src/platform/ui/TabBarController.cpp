/*
 * TabBarController owns its tab screens as children and a TabBar that shows their items, and the
 * selected index decides which child's view lies under the bar. setViewControllers swaps the
 * children and rebuilds the bar. setSelectedIndex moves between tabs with paired begin and end
 * appearance calls while on screen. Taps from the bar go through tapped, which asks the delegate
 * first. show places the selected view below the bar and then sets the bar's visibility from a
 * navigation child.
 */
#include "platform/ui/TabBarController.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace ui {

TabBarController::TabBarController() : tabBar_(std::make_shared<TabBar>()) {}

TabBarController::~TabBarController() {
  // The bar may outlive the tabs whose items it shows (its superview holds it).
  tabBar_->setItems({}, 0, nullptr);
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
  // An empty tab list gives null.
  return selected_ < tabs_.size() ? tabs_[selected_] : nullptr;
}

std::vector<std::shared_ptr<ViewController>> TabBarController::appearanceChildren() const {
  // Only the selected tab is listed; the other tabs' views are not in the hierarchy.
  if (auto selected = selectedViewController()) return {selected};
  return {};
}

void TabBarController::loadView() {
  auto root = std::make_shared<View>(Screen::mainBounds());
  setView(root);
  root->addSubview(tabBar_);
  // The bar sits at the bottom, 49 points high, across the full width.
  tabBar_->setFrame({0, root->bounds().height() - kTabBarHeight, root->bounds().width(), kTabBarHeight});
  // The selected tab's view can go in only once this root exists.
  show(selected_);
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool) {
  auto before = selectedViewController();
  // Appearing counts as on screen, so a change during a transition still gets paired calls.
  const bool onScreen =
      appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing;
  for (const auto& old : tabs_) {
    if (std::find(controllers.begin(), controllers.end(), old) == controllers.end()) {
      // Only the tab that was showing on screen gets disappear calls around its removal; the
      // others just lose their views.
      if (old == before && onScreen) {
        old->beginAppearanceTransition(false, false);
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        old->endAppearanceTransition();
      } else if (old->isViewLoaded()) {
        old->view()->removeFromSuperview();
      }
      old->removeFromParentViewController();
    }
  }
  tabs_.clear();
  for (const auto& c : controllers) {
    // Null entries are dropped, so tabs_ can be shorter than the list given.
    if (!c) continue;
    addChildViewController(c);
    tabs_.push_back(c);
  }
  // A selection past the new list falls back to the first tab; with no tabs,
  // selectedViewController then gives null.
  if (selected_ >= tabs_.size()) selected_ = 0;
  std::vector<TabBarItem*> items;
  for (const auto& c : tabs_) items.push_back(&c->tabBarItem());
  // The bar's callback checks the weak pointer before using this, so a tap after the controller is
  // gone does nothing.
  std::weak_ptr<ViewController> weak = weak_from_this();
  tabBar_->setItems(items, selected_, [this, weak](size_t index) {
    if (!weak.expired()) tapped(index);
  });
  auto after = selectedViewController();
  if (isViewLoaded()) {
    // The outgoing view is removed only when the selection now names a different controller.
    if (before && before != after && before->isViewLoaded()) before->view()->removeFromSuperview();
    show(selected_);
    // Only a newly selected controller gets appear calls, because a kept selection was already
    // showing.
    if (onScreen && after && after != before) {
      after->beginAppearanceTransition(true, false);
      after->endAppearanceTransition();
    }
  }
}

void TabBarController::show(size_t index) {
  if (!isViewLoaded() || index >= tabs_.size()) return;
  auto& shown = tabs_[index];
  shown->view()->setFrame(view()->bounds());
  // Inserted below the tab bar so the bar stays on top; a view already in place is only re-framed.
  if (shown->view()->superview() != view()) view()->insertSubviewBelow(shown->view(), *tabBar_);
  updateTabBarVisibility();
}

void TabBarController::setSelectedIndex(size_t index) {
  // For the current tab only the bar's highlight is set again; an out-of-range index changes
  // nothing.
  if (index >= tabs_.size() || index == selected_) {
    if (index < tabs_.size()) tabBar_->setSelectedIndex(index);
    return;
  }
  auto from = selectedViewController();
  auto to = tabs_[index];
  const bool onScreen =
      appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing;
  // The old tab's begin comes before the switch and both ends come after it, so each side sees
  // begin then end.
  if (onScreen) from->beginAppearanceTransition(false, false);
  selected_ = index;
  tabBar_->setSelectedIndex(index);
  if (isViewLoaded()) {
    show(index);
    if (onScreen) to->beginAppearanceTransition(true, false);
    if (from->isViewLoaded()) from->view()->removeFromSuperview();
  } else if (onScreen) {
    to->beginAppearanceTransition(true, false);
  }
  if (onScreen) {
    from->endAppearanceTransition();
    to->endAppearanceTransition();
  }
}

void TabBarController::setSelectedViewController(const ViewController& controller) {
  for (size_t i = 0; i < tabs_.size(); ++i) {
    // Matched by address; a controller that is not a tab changes nothing.
    if (tabs_[i].get() == &controller) setSelectedIndex(i);
  }
}

void TabBarController::tapped(size_t index) {
  if (index >= tabs_.size()) return;
  // Keeps the controller alive until both delegate calls are done.
  auto keep = weak_from_this().lock();
  auto target = tabs_[index];
  auto d = delegate();
  // A delegate is asked only if it implements TabBarControllerShouldSelect; a refusal skips both
  // the selection and the didSelect call.
  if (auto* asks = dynamic_cast<TabBarControllerShouldSelect*>(d.get())) {
    if (!asks->shouldSelectViewController(*this, *target)) return;
  }
  setSelectedIndex(index);
  // Told even when the tapped tab was already selected, since setSelectedIndex then returns early
  // without stopping this call.
  if (auto* told = dynamic_cast<TabBarControllerDidSelect*>(d.get())) told->didSelectViewController(*this, *target);
}

void TabBarController::updateTabBarVisibility() {
  auto selected = selectedViewController();
  auto* navigation = dynamic_cast<NavigationController*>(selected.get());
  // Only a navigation stack can hide the bar; any other selected screen, or none, shows it.
  tabBar_->setHidden(navigation != nullptr && navigation->isBottomBarHidden());
}

}  // namespace ui
