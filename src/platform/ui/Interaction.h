// A person acting on the screen, for tests and the `velmo` program: each helper acts on a view the way a finger
// would and the view turns that into the events its kind sends (touch-down and touch-up-inside for a control,
// value-changed for a switch, a recognised tap for a tap recognizer, the selection of the row or item a tapped
// view lies in, the scroll of a dragged scroll view). A view that is hidden, transparent, not on screen (the picture
// shows nothing of it: isShown in ViewQuery.h), has user interaction off (itself or an
// ancestor), lies outside its superviews or is covered by another view (a mask over the window) does not receive
// the action: the helper reports why instead, in that order. Main thread.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"

namespace ui {

class View;
class NavigationController;
class ScrollView;
class TableView;
class CollectionView;
class PickerView;
class DatePicker;
class WebView;
class TextView;

struct [[nodiscard]] ActionResult {
  bool ok = true;
  std::string why;  // empty when ok

  explicit operator bool() const { return ok; }
  static ActionResult success() { return {}; }
  static ActionResult failure(std::string why) { return {false, std::move(why)}; }
};

// A tap of `taps` taps at the view's centre, or at `location` in its coordinates. The nearest of the view and
// its superviews that answers takes it: a control (the view itself; a text field begins editing), a tap
// recognizer for that many taps, or, for a single tap, a text view that edits (it begins editing) or the row of a
// table or the item of a collection view the view lies in. A text input whose delegate refuses to begin editing
// takes the tap and does nothing.
ActionResult tap(View& view, int taps = 1);
ActionResult tapAt(View& view, Point location, int taps = 1);
// Taps the first visible view showing exactly `text` under `root` (the key window when null).
ActionResult tapText(std::string_view text, View* root = nullptr);
// A press held for `seconds` at the view's centre.
ActionResult longPress(View& view, double seconds = 1);
// A drag by `translation`, ending at `velocity` (points per second).
ActionResult pan(View& view, Point translation, Point velocity = {});

// A finger kept on a control while the caller lets the Process clock run: down, then perhaps out of the control
// and back in, then lifted where it is (touch-up-inside or touch-up-outside) or taken by the system (a cancel).
// The control sends the touch events of each step as it comes, so what it does while held (a hold-to-talk
// button recording) runs on the clock between the steps. A touch still down when the object goes is cancelled,
// as the system cancels the touches of a finger it loses.
class HeldTouch {
 public:
  HeldTouch() = default;
  HeldTouch(HeldTouch&& other) noexcept;
  HeldTouch& operator=(HeldTouch&& other) noexcept;
  HeldTouch(const HeldTouch&) = delete;
  HeldTouch& operator=(const HeldTouch&) = delete;
  ~HeldTouch();

  // Puts the finger down at the control's centre. Fails, as a tap does, on a view a person cannot touch, on a
  // view that is not a control or is disabled, and while this finger is already down.
  ActionResult press(View& view);
  // The finger slides off the control, or back onto it; each does nothing where the finger already is.
  ActionResult dragOut();
  ActionResult dragIn();
  // Lifts the finger. A control that has left its window meanwhile gets a cancel instead, as the system gives.
  ActionResult release();
  // The system takes the touch (an incoming call): touch-cancel. Nothing when no finger is down.
  void cancel();

  bool isDown() const { return down_; }
  bool isInside() const { return inside_; }

 private:
  ActionResult held(const char* step);

  std::weak_ptr<View> view_;
  bool down_ = false;
  bool inside_ = false;
};
// Gives the view the keyboard and types the text (a newline presses the return key).
ActionResult type(View& view, std::string_view text);
// The return key, and the delete key pressed `times` times, of the view that has the keyboard.
ActionResult pressReturn(View& view);
ActionResult deleteBackward(View& view, int times = 1);

// A drag of the content from where it is to `offset` (and through each of `offsets` in turn), the finger
// leaving at `velocity` (points per second, the finger's own: a finger thrown upwards has a negative y). The
// content lands exactly on the offsets asked for, within what the scroll view lets it move (see ScrollView.h);
// it then decelerates on the Process clock. The finger lands on the view's middle, or on the nearest point of it
// that nothing covers.
ActionResult drag(ScrollView& view, Point offset, Point velocity = {});
ActionResult dragThrough(ScrollView& view, const std::vector<Point>& offsets, Point velocity = {});
// A pinch that ends at the zoom scale.
ActionResult pinch(ScrollView& view, double scale);

// A tap on a visible row (scroll it on screen first), the swipe that shows its delete button, a touch on a
// letter of the section index.
ActionResult selectRow(TableView& table, IndexPath row);
ActionResult swipeToDelete(TableView& table, IndexPath row);
ActionResult touchSectionIndex(TableView& table, std::string_view title);
// A tap on a visible item.
ActionResult selectItem(CollectionView& collection, IndexPath item);

// Spins a picker's component to a row; turns a date picker's wheels to a date.
ActionResult spinPicker(PickerView& picker, long row, long component);
ActionResult spinDatePicker(DatePicker& picker, std::chrono::system_clock::time_point date);

// Taps the command of that title on the shown edit menu.
ActionResult tapMenuItem(std::string_view title);
// Taps the link of the page that shows exactly `text`.
ActionResult tapLink(WebView& webView, std::string_view text);
// Taps the item the text view's detectors found that reads exactly `text` (a link or a phone number).
ActionResult tapLink(TextView& textView, std::string_view text);
// The back swipe from the screen's left edge on a navigation stack.
ActionResult swipeBack(NavigationController& navigation);

// Whether `view` would receive a touch at `location` (its coordinates), and why not.
ActionResult reachable(View& view, Point location);

}  // namespace ui
