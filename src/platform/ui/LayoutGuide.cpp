/*
 * Adds the navigation bar's height to the status bar's when the controller's stack shows that bar,
 * then returns how far the view's top, in window coordinates, lies above that bottom edge, never
 * negative.
 */
#include "platform/ui/LayoutGuide.h"

#include <algorithm>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

namespace ui {

double topLayoutGuideLength(ViewController& controller) {
  if (!controller.isViewLoaded()) return 0;
  const auto view = controller.view();
  if (!view->window()) return 0;
  double barsBottom = NavigationController::kStatusBarHeight;
  if (auto stack = controller.navigationController(); stack && !stack->isNavigationBarHidden()) {
    barsBottom += NavigationBar::kHeight;
  }
  return std::max(0.0, barsBottom - view->convertPoint({0, 0}, nullptr).y);
}

}  // namespace ui
