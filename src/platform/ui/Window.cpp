/*
 * Shows a root view controller's view at the back of the window, sized to its bounds, and sends
 * appearance transitions only while the window is shown. A window starts hidden, so its first
 * makeKeyAndVisible makes the root appear. Which window is key is kept by Application.
 */
#include "platform/ui/Window.h"

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace ui {

Window::Window() : Window(Screen::mainBounds()) {}

Window::Window(Rect frame) : View(frame) { setHidden(true); }

Window::~Window() = default;

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller) {
  // Setting the same controller again does nothing, so no transition repeats.
  if (controller == root_) return;
  auto old = root_;
  const bool visible = !isHidden();
  root_ = controller;
  // Old begins disappearing before the new one begins appearing; each ends only after the old view
  // is gone.
  if (visible && old) old->beginAppearanceTransition(false, false);
  if (controller) {
    auto view = controller->view();
    view->setFrame(bounds());
    insertSubview(view, 0);
  }
  if (visible && controller) controller->beginAppearanceTransition(true, false);
  // Removed only if the old view still sits in this window, so a view moved elsewhere stays there.
  if (old && old->isViewLoaded() && old->view()->superview().get() == this) old->view()->removeFromSuperview();
  if (visible && old) old->endAppearanceTransition();
  if (visible && controller) controller->endAppearanceTransition();
}

void Window::makeKeyAndVisible() {
  const bool wasHidden = isHidden();
  setHidden(false);
  makeKeyWindow();
  // Only a change from hidden to shown makes the root appear; an already visible window sends
  // nothing.
  if (wasHidden && root_) {
    root_->beginAppearanceTransition(true, false);
    root_->endAppearanceTransition();
  }
}

void Window::makeKeyWindow() {
  Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::layoutSubviews() {
  if (root_ && root_->isViewLoaded() && root_->view()->superview().get() == this) root_->view()->setFrame(bounds());
}

}  // namespace ui
