// A person acting on the screen, for tests and the `velmo` program: each helper acts on a view the way a finger
// would and the view turns that into the events its kind sends (touch-down and touch-up-inside for a control,
// value-changed for a switch, a recognised tap for a tap recognizer). A view that is hidden, transparent, has
// user interaction off (itself or an ancestor), lies outside its superviews or is covered by another view (a
// mask over the window) does not receive the action: the helper reports why instead. Main thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/Geometry.h"

namespace ui {

class View;
class NavigationController;

struct [[nodiscard]] ActionResult {
  bool ok = true;
  std::string why;  // empty when ok

  explicit operator bool() const { return ok; }
  static ActionResult success() { return {}; }
  static ActionResult failure(std::string why) { return {false, std::move(why)}; }
};

// A tap of `taps` taps at the view's centre, or at `location` in its coordinates.
ActionResult tap(View& view, int taps = 1);
ActionResult tapAt(View& view, Point location, int taps = 1);
// Taps the first visible view showing exactly `text` under `root` (the key window when null).
ActionResult tapText(std::string_view text, View* root = nullptr);
// A press held for `seconds` at the view's centre.
ActionResult longPress(View& view, double seconds = 1);
// A drag by `translation`, ending at `velocity` (points per second).
ActionResult pan(View& view, Point translation, Point velocity = {});
// Gives the view the keyboard and types the text.
ActionResult type(View& view, std::string_view text);
// The back swipe from the screen's left edge on a navigation stack.
ActionResult swipeBack(NavigationController& navigation);

// Whether `view` would receive a touch at `location` (its coordinates), and why not.
ActionResult reachable(View& view, Point location);

}  // namespace ui
