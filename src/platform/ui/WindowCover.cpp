/*
 * Finds what lies over a window's screens and how to close it without choosing an answer.
 * coverOver scans the window's direct subviews front to back, and coverHolding climbs from any
 * view to the window's direct child. Both accept only a child that is not a screen's view and that
 * coversWindow admits. coverOf then lays that child out and records both its cancel button and a
 * bare mask point. close uses whichever of the two it finds, in that order.
 */
#include "platform/ui/WindowCover.h"

#include <vector>

#include "platform/text/TerminalText.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

// The views of the window's screens: its root screen's and those presented over it.
bool isScreenView(const View& view, const Window& window) {
  // Walks from the root screen through each screen presented over the one before, so a modal
  // screen's view counts too; only screens whose view is loaded are compared.
  for (auto screen = window.rootViewController(); screen; screen = screen->presentedViewController()) {
    if (screen->isViewLoaded() && screen->view().get() == &view) return true;
  }
  return false;
}

bool coversWindow(const View& view, const Window& window) {
  // A view that can't be seen or touched covers nothing: an alpha of 0.005 counts as gone, 0.01
  // does not. HUDs are skipped so a cover beneath one can still be found.
  if (view.isHidden() || view.alpha() < 0.01 || !view.isUserInteractionEnabled()) return false;
  if (dynamic_cast<const ProgressHUD*>(&view) != nullptr) return false;
  // The child is a direct subview of the window, so its frame and the window's bounds share
  // coordinates: (0,0,320,568) covers a 320 by 568 window, a frame starting at y 20 does not.
  const Rect f = view.frame();
  const Rect w = window.bounds();
  return f.minX() <= w.minX() && f.minY() <= w.minY() && f.maxX() >= w.maxX() && f.maxY() >= w.maxY();
}

bool saysCancel(const std::string& title) {
  return title == "取消" || title == "关闭" || title == "Cancel" || title == "Close";
}

// An alert's or a sheet's cancel button closes it when it says so, or when it is the only answer (an alert's
// "确定" that only acknowledges); a cancel button that does something ("重新登录") is an answer like the others.
template <class Panel>
std::shared_ptr<Control> cancelAnswer(const Panel& panel) {
  const long answers = panel.numberOfButtons();
  // With one button, index 0 is taken whatever its title; with more, the cancel index is used and
  // its title must say cancel, so a cancel saying "重新登录" yields null.
  auto button = panel.buttonAtIndex(answers == 1 ? 0 : panel.cancelButtonIndex());
  if (!button || (answers != 1 && !saysCancel(button->currentTitle()))) return nullptr;
  return button;
}

std::shared_ptr<Control> ownCancelButton(View& cover) {
  if (auto* sheet = dynamic_cast<ActionSheet*>(&cover)) return cancelAnswer(*sheet);
  if (auto* alert = dynamic_cast<AlertView*>(&cover)) return cancelAnswer(*alert);
  std::shared_ptr<Control> found;
  // Other views: the first visible button, in search order, whose title says cancel; returning
  // false ends the search once one is found.
  forEachView(&cover, Search::VisibleOnly, [&](View& v) {
    auto* button = dynamic_cast<Button*>(&v);
    if (button != nullptr && saysCancel(button->currentTitle())) {
      found = std::static_pointer_cast<Control>(v.shared_from_this());
    }
    return !found;
  });
  return found;
}

// Where a tap reaches the cover itself and no part laid on it, when a tap of its own closes it.
std::optional<Point> bareMaskPoint(View& cover) {
  bool closesOnTap = false;
  // Only recognizers on the cover itself count; any enabled single-tap one marks it as closing on
  // a tap.
  for (const auto& g : cover.gestureRecognizers()) {
    auto* tap = dynamic_cast<TapGestureRecognizer*>(g.get());
    if (tap != nullptr && tap->isEnabled() && tap->numberOfTapsRequired() == 1) closesOnTap = true;
  }
  if (!closesOnTap) return std::nullopt;
  const Rect b = cover.bounds();
  constexpr double kStep = 10;
  // Probes the centres of a 10-point grid: on 320 by 568 bounds x runs 5…315 and y 5…565, 32 by 57
  // points. The first point whose hit test lands on the cover and not on a subview is kept.
  for (double y = b.minY() + kStep / 2; y < b.maxY(); y += kStep) {
    for (double x = b.minX() + kStep / 2; x < b.maxX(); x += kStep) {
      if (cover.hitTest({x, y}).get() == &cover) return Point{x, y};
    }
  }
  return std::nullopt;
}

WindowCover coverOf(View& view) {
  // Laid out first so the frames, visible buttons and hit tests read below are current.
  view.layoutIfNeeded();
  return {view.shared_from_this(), ownCancelButton(view), bareMaskPoint(view)};
}

std::string quoted(const std::string& text) { return "\"" + platform::terminal::printable(text) + "\""; }

// The titles of the buttons a person can answer it with.
std::vector<std::string> answers(View& cover) {
  std::vector<std::string> titles;
  forEachView(&cover, Search::VisibleOnly, [&](View& v) {
    auto* button = dynamic_cast<Button*>(&v);
    if (button != nullptr && !button->currentTitle().empty()) titles.push_back(button->currentTitle());
    return true;
  });
  return titles;
}

}  // namespace

std::string WindowCover::description() const {
  std::string what;
  if (auto* sheet = dynamic_cast<ActionSheet*>(view.get())) {
    what = "the action sheet" + (sheet->title().empty() ? std::string() : " " + quoted(sheet->title()));
  } else if (auto* alert = dynamic_cast<AlertView*>(view.get())) {
    const std::string& title = alert->title().empty() ? alert->message() : alert->title();
    what = "the alert" + (title.empty() ? std::string() : " " + quoted(title));
  } else {
    what = view->className();
  }
  what += " " + toString(view->frame());
  if (auto* button = dynamic_cast<Button*>(cancelButton.get())) {
    return what + ", which its " + platform::terminal::printable(button->currentTitle()) + " closes";
  }
  if (maskPoint) return what + ", which a tap on its mask closes";
  std::string offered;
  // With neither button nor mask, every visible titled button is listed, for example `, which has
  // no cancel: it asks for one of "是", "否"`.
  for (const auto& title : answers(*view)) offered += (offered.empty() ? "" : ", ") + quoted(title);
  return what + ", which has no cancel" + (offered.empty() ? std::string() : ": it asks for one of " + offered);
}

ActionResult WindowCover::close() const {
  // The cancel button wins over the mask point when both were found.
  if (cancelButton) return tap(*cancelButton);
  if (maskPoint) return tapAt(*view, *maskPoint);
  return ActionResult::failure(description());
}

std::optional<WindowCover> coverOver(Window& window) {
  window.layoutIfNeeded();
  const auto children = window.subviews();
  // Frontmost child first; reaching a screen's view ends the search, since every child after it
  // lies beneath the screens.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    View& child = **it;
    if (isScreenView(child, window)) return std::nullopt;
    if (coversWindow(child, window)) return coverOf(child);
  }
  return std::nullopt;
}

std::optional<WindowCover> coverHolding(View& view) {
  auto window = view.window();
  if (!window) return std::nullopt;
  std::shared_ptr<View> top = view.shared_from_this();
  while (top->superview() && top->superview() != window) top = top->superview();
  if (top->superview() != window || isScreenView(*top, *window) || !coversWindow(*top, *window)) return std::nullopt;
  return coverOf(*top);
}

}  // namespace ui
