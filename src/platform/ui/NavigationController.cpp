/*
 * Keeps the stack of child screens and, beside it, one flag per entry saying whether that entry
 * hides the tab bar. Each change to the stack first finishes any transition still pending, edits
 * the stack, then goes through replaceTop. replaceTop places the new top's view under the bar,
 * shows its item on the bar, updates the tab bar, sends the appearance calls and takes away the
 * old views. Its finishing half runs at once when unanimated or before the view loads; otherwise
 * it waits in finishTransition_ until the animation ends or the next change.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"

namespace ui {
namespace {

// The back swipe. Without a delegate it begins only while the top screen has no left item of its own, as the
// system's does; a delegate that does not answer lets it begin.
class InteractivePopGesture final : public PanGestureRecognizer {
 public:
  explicit InteractivePopGesture(NavigationController& navigation) : navigation_(navigation) {}

  bool shouldBegin() override {
    if (!isEnabled() || view() == nullptr) return false;
    // Needs a screen to go back to and no transition still finishing.
    if (navigation_.viewControllers().size() < 2 || navigation_.isInTransition()) return false;
    if (!delegate()) return !navigation_.topViewController()->navigationItem().leftBarButtonItem();
    return PanGestureRecognizer::shouldBegin();
  }

 private:
  NavigationController& navigation_;
};

}  // namespace

NavigationController::NavigationController()
    : bar_(std::make_shared<NavigationBar>()), popGesture_(std::make_shared<InteractivePopGesture>(*this)) {
  popGesture_->addTarget([this](GestureRecognizer& gesture) {
    // The swipe pops only once it ends; a swipe in any other state leaves the stack as it is.
    if (gesture.state() == GestureState::Ended) popViewControllerAnimated(true);
  });
  bar_->setBackAction([this] { popViewControllerAnimated(true); });
}

NavigationController::NavigationController(const std::shared_ptr<ViewController>& root) : NavigationController() {
  if (root) {
    addChildViewController(root);
    stack_.push_back(root);
    // The root's flag is false: only a screen pushed above another can hide the tab bar.
    hidesBottomBar_.push_back(false);
  }
}

NavigationController::~NavigationController() {
  // The gesture is shared and its target captures this; removing the targets keeps it from calling
  // into a destroyed controller.
  if (popGesture_) popGesture_->removeAllTargets();
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  auto top = topViewController();
  if (!top) return nullptr;
  auto shown = top;
  while (shown->presentedViewController()) shown = shown->presentedViewController();
  return shown;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::appearanceChildren() const {
  if (auto top = topViewController()) return {top};
  return {};
}

bool NavigationController::isBottomBarHidden() const {
  // True when any entry hides the bar, so the tab bar stays hidden until every such screen is
  // popped.
  return std::find(hidesBottomBar_.begin(), hidesBottomBar_.end(), true) != hidesBottomBar_.end();
}

void NavigationController::loadView() {
  auto root = std::make_shared<View>(Screen::mainBounds());
  root->setBackgroundColor(Color::whiteColor());
  setView(root);
  root->addSubview(bar_);
  // Example: on a 320-point screen the bar's frame is 0, 20, 320, 44, so content under it starts
  // at 64.
  bar_->setFrame({0, kStatusBarHeight, root->bounds().width(), NavigationBar::kHeight});
  bar_->setBarPosition(BarPosition::TopAttached);
  root->addGestureRecognizer(popGesture_);
  if (auto top = topViewController()) {
    placeChild(*top);
    root->insertSubviewBelow(top->view(), *bar_);
  }
  showTopItem();
}

void NavigationController::placeChild(ViewController& child) {
  // Loading the child's view first: a screen may choose its edges in viewDidLoad.
  const auto childView = child.view();
  const Rect b = view()->bounds();
  double top = 0;
  double bottom = b.height();
  const unsigned edges = static_cast<unsigned>(child.edgesForExtendedLayout());
  // Example: a screen that does not extend under the top starts at 20 + 44 = 64, or at 0 while the
  // bar is hidden; one that extends under the top starts at 0 either way.
  if ((edges & static_cast<unsigned>(RectEdge::Top)) == 0) {
    top = barHidden_ ? 0 : kStatusBarHeight + NavigationBar::kHeight;
  }
  if ((edges & static_cast<unsigned>(RectEdge::Bottom)) == 0) {
    auto tabs = tabBarController();
    if (tabs && !isBottomBarHidden()) bottom -= TabBarController::kTabBarHeight;
  }
  childView->setFrame({0, top, b.width(), std::max(0.0, bottom - top)});
}

void NavigationController::showTopItem() {
  // Every item's bar_ is cleared and only the top's set, so only the item shown holds this bar.
  for (const auto& c : stack_) c->navigationItem().bar_.reset();
  auto top = topViewController();
  if (top) top->navigationItem().bar_ = bar_;
  ViewController* below = stack_.size() >= 2 ? stack_[stack_.size() - 2].get() : nullptr;
  bar_->showItem(top ? &top->navigationItem() : nullptr, below ? &below->navigationItem() : nullptr);
}

void NavigationController::bottomBarChanged() {
  if (auto tabs = tabBarController()) tabs->updateTabBarVisibility();
}

void NavigationController::finishPendingTransition() {
  // Moved out and cleared before it runs, so a change made from inside it finds nothing pending
  // and cannot run it twice.
  if (auto finish = std::move(finishTransition_)) {
    finishTransition_ = nullptr;
    finish();
  }
}

void NavigationController::replaceTop(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to,
                                      std::vector<std::shared_ptr<ViewController>> leaving, bool animated) {
  const bool loaded = isViewLoaded();
  const bool onScreen =
      appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing;
  if (loaded && to) {
    placeChild(*to);
    if (!to->view()->superview() || to->view()->superview() != view()) view()->insertSubviewBelow(to->view(), *bar_);
  }
  showTopItem();
  bottomBarChanged();
  // Placed again after the tab bar's visibility is updated, since the frame's bottom depends on
  // it.
  if (loaded && to) placeChild(*to);
  const bool changes = from != to;
  if (onScreen && changes) {
    if (from) from->beginAppearanceTransition(false, animated);
    if (to) to->beginAppearanceTransition(true, animated);
  }
  // The keyboard leaves with the screen as it slides away, not once it has gone; an input of the new screen
  // that took it meanwhile keeps it up.
  if (changes && from && from->isViewLoaded()) Keyboard::shared().resignWithin(*from->view());
  // Each call takes a new generation; the delayed callback finishes only if no later call has
  // come, since a later call finishes this transition itself first.
  const unsigned generation = ++transitionGeneration_;
  auto finish = [this, from, to, leaving = std::move(leaving), onScreen, changes] {
    const View* own = isViewLoaded() ? view().get() : nullptr;
    // The old top's view is removed only while it is still a direct subview of this controller's
    // view.
    if (from && from != to && from->isViewLoaded() && own && from->view()->superview().get() == own) {
      from->view()->removeFromSuperview();
    }
    if (onScreen && changes) {
      if (from) from->endAppearanceTransition();
      if (to) to->endAppearanceTransition();
    }
    // Popped and replaced screens leave the parent only here, after the transition.
    for (const auto& gone : leaving) {
      if (gone->isViewLoaded() && own && gone->view()->superview().get() == own) gone->view()->removeFromSuperview();
      gone->removeFromParentViewController();
    }
  };
  if (!loaded || !animated) {
    finish();
    return;
  }
  // While held here, isInTransition is true and the swipe cannot begin until the animation ends or
  // the next change finishes it early.
  finishTransition_ = finish;
  std::weak_ptr<ViewController> weak = weak_from_this();
  afterTransition(animated, [weak, this, generation] {
    if (weak.expired() || generation != transitionGeneration_) return;
    finishPendingTransition();
  });
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
  if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
  finishPendingTransition();
  // Asked before it joins the stack, as the screens expect.
  const bool hides = !stack_.empty() && controller->hidesBottomBarWhenPushed();
  auto from = topViewController();
  addChildViewController(controller);
  stack_.push_back(controller);
  hidesBottomBar_.push_back(hides);
  // Loads the new screen's view now, while the stack already holds it, so its viewDidLoad runs
  // before replaceTop places it.
  if (isViewLoaded()) controller->view();
  replaceTop(from, controller, {}, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  finishPendingTransition();
  if (stack_.size() < 2) return nullptr;
  auto from = stack_.back();
  stack_.pop_back();
  hidesBottomBar_.pop_back();
  replaceTop(from, topViewController(), {from}, animated);
  return from;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController& target,
                                                                                       bool animated) {
  finishPendingTransition();
  auto it = std::find_if(stack_.begin(), stack_.end(), [&](const auto& c) { return c.get() == &target; });
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  // Example: in A, B, C, D popping to B keeps 2 entries and returns C and D, with D as the screen
  // leaving.
  size_t keep = static_cast<size_t>(it - stack_.begin()) + 1;
  std::vector<std::shared_ptr<ViewController>> popped(stack_.begin() + static_cast<ptrdiff_t>(keep), stack_.end());
  auto from = stack_.back();
  stack_.resize(keep);
  hidesBottomBar_.resize(keep);
  replaceTop(from, topViewController(), popped, animated);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
  if (stack_.empty()) return {};
  return popToViewController(*stack_.front(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
  finishPendingTransition();
  auto from = topViewController();
  std::vector<std::shared_ptr<ViewController>> leaving;
  for (const auto& old : stack_) {
    // Screens absent from the new list leave; when the top is unchanged no appearance calls are
    // sent.
    if (std::find(controllers.begin(), controllers.end(), old) == controllers.end()) leaving.push_back(old);
  }
  stack_.clear();
  hidesBottomBar_.clear();
  for (const auto& c : controllers) {
    // Null and repeated entries are dropped, and the first entry never hides the tab bar.
    if (!c || std::find(stack_.begin(), stack_.end(), c) != stack_.end()) continue;
    const bool hides = !stack_.empty() && c->hidesBottomBarWhenPushed();
    addChildViewController(c);
    stack_.push_back(c);
    hidesBottomBar_.push_back(hides);
  }
  replaceTop(from, topViewController(), leaving, animated);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
  barHidden_ = hidden;
  bar_->setHidden(hidden);
  // The top screen is placed again because its top edge depends on barHidden_.
  if (isViewLoaded()) {
    if (auto top = topViewController()) placeChild(*top);
  }
}

}  // namespace ui
