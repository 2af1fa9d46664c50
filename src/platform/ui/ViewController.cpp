/*
 * Drives a screen's lifetime: the root view is made lazily on first access, appearance calls move
 * through a four-state machine, and parent and child screens are linked by a raw parent pointer
 * while the parent owns its children. Modal presentation links a presenter to the screen it shows,
 * strongly one way and weakly back. Each transition runs beginAppearanceTransition on both
 * screens, then endAppearanceTransition once afterTransition's timer fires, so the will-calls
 * always come before the did-calls.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/ui/Animation.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace ui {

ViewController::ViewController() = default;

ViewController::~ViewController() {
  // Children may still be held elsewhere, so each one's raw back pointer is cleared rather than
  // left pointing at a freed parent.
  for (auto& child : children_) child->parent_ = nullptr;
}

std::shared_ptr<View> ViewController::view() {
  if (!view_) {
    // An overriding loadView may leave view_ null; the fallback still gives a screen-sized view.
    // viewDidLoad runs only on the call that found view_ null, so setView(nullptr) causes a reload
    // and a second viewDidLoad.
    loadView();
    if (!view_) view_ = std::make_shared<View>(Screen::mainBounds());
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) { view_ = std::move(view); }

void ViewController::loadView() { view_ = std::make_shared<View>(Screen::mainBounds()); }

void ViewController::setTitle(std::string title) {
  title_ = std::move(title);
  navigationItem_.setTitle(title_);
  tabBarItem_.setTitle(title_);
}

// --- Appearance -------------------------------------------------------------------------------------------------

std::vector<std::shared_ptr<ViewController>> ViewController::appearanceChildren() const {
  std::vector<std::shared_ptr<ViewController>> shown;
  // With no loaded view, no child's view can be inside it, so no child follows this screen's
  // appearance.
  if (!view_) return shown;
  for (const auto& child : children_) {
    if (child->view_ && child->view_->isDescendantOf(*view_)) shown.push_back(child);
  }
  return shown;
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
  // Holds a strong reference so a callback that drops the last owner cannot destroy this screen
  // mid-call; it is null when the screen is not held by a shared_ptr.
  auto keep = weak_from_this().lock();
  if (isAppearing) {
    // A second begin in the same direction returns before reaching the children, so they are not
    // told twice.
    if (appearance_ == AppearanceState::Appeared || appearance_ == AppearanceState::Appearing) return;
    view();
    appearance_ = AppearanceState::Appearing;
    appearanceAnimated_ = animated;
    viewWillAppear(animated);
  } else {
    if (appearance_ == AppearanceState::Disappeared || appearance_ == AppearanceState::Disappearing) return;
    appearance_ = AppearanceState::Disappearing;
    appearanceAnimated_ = animated;
    viewWillDisappear(animated);
  }
  // The children are chosen after this screen's own will-call, so a child whose view is added
  // during viewWillAppear is included.
  for (const auto& child : appearanceChildren()) child->beginAppearanceTransition(isAppearing, animated);
}

void ViewController::endAppearanceTransition() {
  auto keep = weak_from_this().lock();
  if (appearance_ == AppearanceState::Appearing) {
    appearance_ = AppearanceState::Appeared;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == AppearanceState::Disappearing) {
    appearance_ = AppearanceState::Disappeared;
    viewDidDisappear(appearanceAnimated_);
  } else {
    return;
  }
  // Every child is asked to end, not only the shown ones; a child in no transition stops at the
  // else branch.
  for (const auto& child : children_) child->endAppearanceTransition();
}

void ViewController::afterTransition(bool animated, std::function<void()> done) {
  // When not animated or animations are off, done runs synchronously. Otherwise an empty animation
  // is used only as a kTransitionDuration timer.
  if (!animated || !Animator::current().enabled()) {
    done();
    return;
  }
  Animator::current().animate(kTransitionDuration, 0, AnimationOptions::None, {},
                              [done = std::move(done)](bool) { done(); });
}

// --- Family -----------------------------------------------------------------------------------------------------

std::shared_ptr<ViewController> ViewController::parentViewController() const {
  return parent_ ? parent_->weak_from_this().lock() : nullptr;
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
  // Adding a screen to itself or to its current parent does nothing. The child first leaves any
  // other parent, so it never has two.
  if (!child || child.get() == this) return;
  if (child->parent_ == this) return;
  child->removeFromParentViewController();
  child->parent_ = this;
  children_.push_back(child);
}

void ViewController::removeFromParentViewController() {
  ViewController* parent = parent_;
  if (parent == nullptr) return;
  // Erasing from the parent's children may drop the last strong reference to this screen; the lock
  // keeps it alive until the method returns.
  auto keep = weak_from_this().lock();
  parent_ = nullptr;
  auto& siblings = parent->children_;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == this; }),
                 siblings.end());
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
  for (ViewController* p = parent_; p != nullptr; p = p->parent_) {
    if (auto* nav = dynamic_cast<NavigationController*>(p)) {
      // The lock is null when the container is not held by a shared_ptr.
      return std::static_pointer_cast<NavigationController>(nav->weak_from_this().lock());
    }
  }
  return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
  for (ViewController* p = parent_; p != nullptr; p = p->parent_) {
    if (auto* tabs = dynamic_cast<TabBarController*>(p)) {
      return std::static_pointer_cast<TabBarController>(tabs->weak_from_this().lock());
    }
  }
  return nullptr;
}

ViewController* ViewController::root() {
  ViewController* r = this;
  while (r->parent_ != nullptr) r = r->parent_;
  return r;
}

// --- Presentation -----------------------------------------------------------------------------------------------

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
  const ViewController* r = this;
  while (r->parent_ != nullptr) r = r->parent_;
  return r->presenting_.lock();
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
  if (!controller) return;
  // The search starts at the outermost container and climbs to the topmost presented screen. For
  // example, if A presents B, then A presenting C makes B the presenter of C.
  std::shared_ptr<ViewController> presenter = root()->weak_from_this().lock();
  while (presenter && presenter->presented_) presenter = presenter->presented_;
  // A screen that is a child of a container cannot be presented.
  if (!presenter || controller == presenter || controller->parent_ != nullptr) return;

  presenter->presented_ = controller;
  controller->presenting_ = presenter;
  std::shared_ptr<View> presenterView = presenter->view();
  std::shared_ptr<Window> window = presenterView->window();
  std::shared_ptr<View> shown = controller->view();
  // With no window, the links are still set but the view is not added anywhere.
  if (window) {
    shown->setFrame(window->bounds());
    window->addSubview(shown);
  }
  const bool onScreen =
      presenter->appearance_ == AppearanceState::Appeared || presenter->appearance_ == AppearanceState::Appearing;
  if (onScreen) {
    presenter->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
  }
  // The covered screen's keyboard goes as the sheet comes up.
  Keyboard::shared().resignWithin(*presenterView);
  afterTransition(animated, [presenter, controller, presenterView, onScreen, completion = std::move(completion)] {
    // The covered screen leaves the window until it shows again.
    if (presenter->presented_ == controller && controller->view_->window()) presenterView->removeFromSuperview();
    if (onScreen) {
      presenter->endAppearanceTransition();
      controller->endAppearanceTransition();
    }
    if (completion) completion();
  });
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
  std::shared_ptr<ViewController> presenter = root()->weak_from_this().lock();
  // When the root presents nothing, it is the presented one, so the search moves to the screen
  // that presented it.
  if (presenter && !presenter->presented_) presenter = presenter->presenting_.lock();
  if (!presenter || !presenter->presented_) return;
  std::shared_ptr<ViewController> presented = presenter->presented_;
  std::shared_ptr<View> presentedView = presented->view();
  std::shared_ptr<Window> window = presentedView->window();

  // Screens presented over the dismissed one go with it, without appearance calls of their own.
  for (auto above = presented->presented_; above; above = above->presented_) {
    if (above->view_) above->view_->removeFromSuperview();
    above->presenting_.reset();
  }
  presented->presented_.reset();

  std::shared_ptr<View> presenterView = presenter->view();
  // The covered screen's view was taken out of the window when it was presented, so it goes back
  // in directly below the sheet.
  if (window && !presenterView->window()) {
    presenterView->setFrame(window->bounds());
    window->insertSubviewBelow(presenterView, *presentedView);
  }
  const bool onScreen =
      presented->appearance_ == AppearanceState::Appeared || presented->appearance_ == AppearanceState::Appearing;
  if (onScreen) {
    presented->beginAppearanceTransition(false, animated);
    presenter->beginAppearanceTransition(true, animated);
  }
  Keyboard::shared().resignWithin(*presentedView);
  afterTransition(animated, [presenter, presented, presentedView, onScreen, completion = std::move(completion)] {
    presentedView->removeFromSuperview();
    if (onScreen) {
      presented->endAppearanceTransition();
      presenter->endAppearanceTransition();
    }
    // A newer presentation made during the transition is left alone.
    if (presenter->presented_ == presented) presenter->presented_.reset();
    presented->presenting_.reset();
    if (completion) completion();
  });
}

}  // namespace ui
