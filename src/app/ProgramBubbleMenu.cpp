// The edit menu a long press opens (a chat bubble's: 转发, 复制 and the platform's 删除), and its commands.
#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/Program.h"
#include "app/ProgramParts.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewQuery.h"

namespace velmo_app {

namespace {

// The middle of what shows of the view, in its own coordinates: its bounds within those of every view it lies in,
// where a touch can reach it. A bubble taller than the screen shows only some of itself, and its own middle may lie
// outside the list that holds it. None when nothing of it shows.
std::optional<ui::Point> middleOfWhatShows(ui::View& view) {
  ui::Rect shown = view.convertRect(view.bounds(), nullptr);
  for (auto holder = view.superview(); holder; holder = holder->superview()) {
    const ui::Rect bounds = holder->convertRect(holder->bounds(), nullptr);
    const double left = std::max(shown.minX(), bounds.minX());
    const double top = std::max(shown.minY(), bounds.minY());
    const double right = std::min(shown.maxX(), bounds.maxX());
    const double bottom = std::min(shown.maxY(), bounds.maxY());
    if (right <= left || bottom <= top) return std::nullopt;
    shown = {left, top, right - left, bottom - top};
  }
  return view.convertPointFrom(shown.center(), nullptr);
}

// A press held a second where the view shows, answered by the first long press on it or up its superviews that
// may begin, as a finger on a phone would be.
ui::ActionResult pressWhereItShows(ui::View& view) {
  const auto at = middleOfWhatShows(view);
  if (!at) return ui::ActionResult::failure(ui::describeLine(view) + " does not show on the screen");
  if (auto reached = ui::reachable(view, *at); !reached.ok) return reached;
  for (auto holder = view.shared_from_this(); holder; holder = holder->superview()) {
    for (const auto& recognizer : holder->gestureRecognizers()) {
      auto press = std::dynamic_pointer_cast<ui::LongPressGestureRecognizer>(recognizer);
      if (!press || press->minimumPressDuration() > 1 || !press->shouldBegin()) continue;
      const ui::Point there = view.convertPoint(*at, press->view());
      press->deliver(ui::GestureState::Began, there);
      press->deliver(ui::GestureState::Ended, there);
      return ui::ActionResult::success();
    }
  }
  return ui::ActionResult::failure("nothing answers a long press on " + ui::describeLine(view));
}

}  // namespace

void Program::longPress(const std::string& target) {
  if (target.empty()) {
    fail() << "cannot: say what to press, as longpress TEXT|#ID\n";
    return;
  }
  auto view = findTarget(target);
  if (!view) return;
  if (blockedByHud(*view)) {
    fail() << "cannot: " << echo(target) << " is blocked by the HUD\n";
    return;
  }
  // A view of which nothing shows is out of a finger's reach, and so is what holds it, in its place.
  if (!middleOfWhatShows(*view)) {
    fail() << "cannot: " << ui::describeLine(*view) << " does not show on the screen\n";
    return;
  }
  // A press on a text that takes no touches of its own (a chat bubble's) is a press on what holds it.
  auto result = pressWhereItShows(*view);
  for (auto holder = view->superview(); !result.ok && holder; holder = holder->superview()) {
    if (pressWhereItShows(*holder).ok) result = ui::ActionResult::success();
  }
  if (!result.ok) {
    fail() << "cannot: " << result.why << "\n";
    return;
  }
  wait(0.5);
  printScreen();
  const auto& menu = ui::MenuController::shared();
  if (!menu.isMenuVisible()) {
    out_ << "no menu\n";
    return;
  }
  out_ << "menu:";
  for (const auto& item : menu.visibleItems()) out_ << " " << item.title;
  out_ << "\n";
}

void Program::chooseMenuItem(const std::string& title) {
  if (title.empty()) {
    fail() << "cannot: say which command of the menu, as menu ITEM\n";
    return;
  }
  if (const auto result = ui::tapMenuItem(title); !result.ok) {
    // The menu's own words name what was typed as it came; it is said here escaped.
    const auto& menu = ui::MenuController::shared();
    const auto& items = menu.visibleItems();
    if (menu.isMenuVisible() &&
        std::none_of(items.begin(), items.end(), [&](const auto& item) { return item.title == title; })) {
      fail() << "cannot: the edit menu has no \"" << echo(title) << "\"\n";
    } else {
      fail() << "cannot: " << result.why << "\n";
    }
    return;
  }
  // A command may open a screen, or send something whose answer comes over the network.
  wait(1.0);
  printScreen();
}

}  // namespace velmo_app
