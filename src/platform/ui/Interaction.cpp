/*
 * Test actions that act as a finger or keyboard on views, each returning an ActionResult whose
 * failure names what a person would see in the way. reachable is the common check: hidden or
 * transparent ancestors, whether the screen picture shows the view, touch-taking along the chain,
 * a hit test from the root that must land in the view, and, for a window on screen, a screen-wide
 * hit test for other windows over it. Actions then deliver through a Control's touch calls, a
 * gesture recognizer's Began/Changed/Ended, a table's or collection's tap, or a text input. Most
 * lock the view into `keep` first, so it outlives whatever the delivered event does. HeldTouch
 * keeps one finger down across calls until release or cancel.
 */
#include "platform/ui/Interaction.h"

#include <algorithm>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/EditMenuView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowCover.h"

namespace ui {
namespace {

std::string named(const View& view) { return describeLine(view); }

// What lies over a view on the screen, as a person knows it: the keyboard (and whose it is), a sheet or alert with
// what closes it, or the view itself.
std::string over(View& top) {
  // A view inside the keyboard's host is reported as the keyboard with its frame, and with the
  // responder it serves when there is one.
  const Keyboard& keyboard = Keyboard::shared();
  if (auto host = keyboard.hostView(); host && top.isDescendantOf(*host)) {
    std::string what = "the keyboard " + toString(host->frame());
    if (auto responder = keyboard.firstResponder()) what += " of " + named(*responder);
    return what;
  }
  if (auto cover = coverHolding(top)) return cover->description();
  return named(top);
}

// The first recognizer of kind T on the view or up its superviews that `accepts` and may begin.
template <class T, class Accepts>
std::shared_ptr<T> recognizerFor(View& view, Accepts accepts) {
  // The search climbs from the view through its superviews; on each view the recognizers are tried
  // in their stored order, and the first match wins.
  for (std::shared_ptr<View> v = view.weak_from_this().lock(); v; v = v->superview()) {
    for (const auto& g : v->gestureRecognizers()) {
      auto typed = std::dynamic_pointer_cast<T>(g);
      if (typed && accepts(*typed) && typed->shouldBegin()) return typed;
    }
  }
  return nullptr;
}

Point inRecognizerView(const GestureRecognizer& g, View& view, Point location) {
  // The location moves from the tapped view's coordinates into the recognizer's view; a recognizer
  // with no view gets it unchanged.
  return g.view() ? view.convertPoint(location, g.view()) : location;
}

}  // namespace

ActionResult reachable(View& view, Point location) {
  std::shared_ptr<View> top = view.weak_from_this().lock();
  // Each ancestor is checked in turn; below 0.01 alpha counts as transparent, and top ends as the
  // outermost ancestor.
  for (std::shared_ptr<View> v = top; v; v = v->superview()) {
    if (v->isHidden()) return ActionResult::failure(named(view) + " is hidden (" + named(*v) + ")");
    if (v->alpha() < 0.01) return ActionResult::failure(named(view) + " is transparent (" + named(*v) + ")");
    top = v;
  }
  // Pending layout runs before whyNotShown, so the check sees frames as they will be drawn.
  if (top) top->layoutIfNeeded();
  // Where the picture shows nothing of the view, that is the first thing a person knows of it.
  if (const std::string why = whyNotShown(view); !why.empty()) {
    return ActionResult::failure(named(view) + " is not on screen (" + why + ")");
  }
  // A view that takes no touches anywhere up the chain blocks the view; root ends as the outermost
  // ancestor.
  const View* root = &view;
  for (const View* v = &view; v != nullptr;) {
    if (!v->isUserInteractionEnabled()) {
      return ActionResult::failure(named(view) + " does not take touches (" + named(*v) + ")");
    }
    root = v;
    auto parent = v->superview();
    v = parent.get();
  }
  // The cast drops const only to get a shared pointer for layout and hit testing; a root no shared
  // pointer holds cannot be tested.
  auto rootShared = std::const_pointer_cast<View>(root->weak_from_this().lock());
  if (!rootShared) return ActionResult::failure(named(view) + " is not held by its tree");
  rootShared->layoutIfNeeded();
  // The hit test must return the view itself or one of its descendants; anything else is what
  // covers it.
  Point p = view.convertPoint(location, nullptr);
  auto hit = rootShared->hitTest(p);
  if (!hit) return ActionResult::failure(named(view) + " lies outside its superviews");
  if (!hit->isDescendantOf(view)) {
    // A sheet or a pop-up over the window is named as a person knows it, with what closes it.
    if (auto cover = coverHolding(*hit); cover && !view.isDescendantOf(*cover->view)) {
      return ActionResult::failure(named(view) + " is covered by " + cover->description());
    }
    return ActionResult::failure(named(view) + " is covered by " + named(*hit));
  }
  // Other windows lie over this one on the screen: the keyboard over the app's, and the system's sheets and alerts
  // over the keyboard.
  if (auto* window = dynamic_cast<Window*>(rootShared.get()); window && isOnScreen(*window)) {
    const Rect frame = window->frame();
    // The point moves from window bounds to screen coordinates by adding the frame origin and
    // removing the bounds origin. Example: a window framed at (0,20) with bounds at the origin
    // maps (10,10) to (10,30).
    auto top = hitTestScreen({p.x + frame.x() - window->bounds().x(), p.y + frame.y() - window->bounds().y()});
    if (top && !top->isDescendantOf(view)) return ActionResult::failure(named(view) + " is covered by " + over(*top));
  }
  return ActionResult::success();
}

ActionResult tap(View& view, int taps) {
  // The middle of what the view shows: a scrolled view's own coordinates start at its offset.
  return tapAt(view, view.bounds().center(), taps);
}

ActionResult tapAt(View& view, Point location, int taps) {
  // `keep` holds the view through the rest of the tap, even if an action removes it.
  auto keep = view.weak_from_this().lock();
  if (!view.isUserInteractionEnabled() && dynamic_cast<Control*>(&view) == nullptr && !view.isHidden() &&
      view.alpha() >= 0.01) {
    // A view that takes no touches of its own (a label, a picture) lets the finger through to what lies under
    // it there: its superview, or a sibling laid over it. One the picture does not show is not there to aim at.
    if (const std::string why = whyNotShown(view); !why.empty()) {
      return ActionResult::failure(named(view) + " is not on screen (" + why + ")");
    }
    if (auto parent = view.superview()) {
      // `there` is the point in the superview's coordinates for reachable, and `inWindow` is the
      // same point for the root's hit test.
      const Point there = view.convertPoint(location, parent.get());
      auto root = parent;
      while (auto up = root->superview()) root = up;
      const Point inWindow = view.convertPoint(location, nullptr);
      const ActionResult under = reachable(*parent, there);
      if (under) {
        // When the superview is reachable there, the tap goes again to whatever the hit test
        // finds, at the point in that view's own coordinates.
        if (auto hit = root->hitTest(inWindow)) return tapAt(*hit, hit->convertPointFrom(inWindow, nullptr), taps);
      } else if (auto hit = root->hitTest(inWindow); hit && !hit->isDescendantOf(*parent)) {
        // The finger lands on a sheet or pop-up laid over the text, which is what a person is told.
        if (auto cover = coverHolding(*hit)) {
          return ActionResult::failure(named(view) + " is covered by " + cover->description());
        }
      } else if (const std::string parentName = named(*parent); under.why.starts_with(parentName + " is covered by ")) {
        // Another window over this one (the keyboard's) covers the text as it covers what holds it.
        return ActionResult::failure(named(view) + under.why.substr(parentName.size()));
      }
    }
  }
  // Every path that did not return above still needs the view itself to be reachable.
  if (ActionResult r = reachable(view, location); !r) return r;
  if (auto* control = dynamic_cast<Control*>(&view)) {
    if (!control->isEnabled()) return ActionResult::failure(named(view) + " is disabled");
    // Each tap is a down and an up, and from the second tap on TouchDownRepeat is sent between
    // them. Example: 2 taps give down, up, down, repeat, up.
    for (int i = 0; i < taps; ++i) {
      control->touchDown(location);
      if (i > 0) control->sendActionsForControlEvents(ControlEvents::TouchDownRepeat);
      control->touchUp(location);
    }
    return ActionResult::success();
  }
  // The nearest view that answers takes the tap, as the touch travels up from the view it landed on.
  for (std::shared_ptr<View> v = keep; v; v = v->superview()) {
    for (const auto& g : v->gestureRecognizers()) {
      auto recognizer = std::dynamic_pointer_cast<TapGestureRecognizer>(g);
      // A recognizer answers only when its required tap count equals taps exactly.
      if (recognizer && recognizer->numberOfTapsRequired() == taps && recognizer->shouldBegin()) {
        recognizer->deliver(GestureState::Ended, inRecognizerView(*recognizer, view, location));
        return ActionResult::success();
      }
    }
    // A text view that edits takes a finger's tap and begins editing, as on the phone, unless its delegate says no.
    // More taps at once (a screen's triple tap over it) go on to what holds it.
    if (auto* text = dynamic_cast<TextView*>(v.get()); text && text->isEditable() && taps == 1) {
      text->becomeFirstResponder();
      return ActionResult::success();
    }
    // Taps other than one skip cells and go on climbing to recognizers higher up.
    if (taps != 1) continue;
    if (auto* cell = dynamic_cast<TableViewCell*>(v.get())) {
      // A cell taps its row only when its direct superview is a table that knows its index path;
      // otherwise the climb goes on.
      auto table = std::dynamic_pointer_cast<TableView>(cell->superview());
      if (auto path = table ? table->indexPathForCell(*cell) : std::nullopt) {
        table->tapRow(*path);
        return ActionResult::success();
      }
    }
    if (auto* cell = dynamic_cast<CollectionViewCell*>(v.get())) {
      auto collection = std::dynamic_pointer_cast<CollectionView>(cell->superview());
      if (auto path = collection ? collection->indexPathForCell(*cell) : std::nullopt) {
        collection->tapItem(*path);
        return ActionResult::success();
      }
    }
  }
  return ActionResult::failure("nothing answers a tap on " + named(view));
}

ActionResult tapText(std::string_view text, View* root) {
  auto found = findByText(text, root);
  if (!found) return ActionResult::failure("no visible view shows \"" + std::string(text) + "\"");
  return tap(*found);
}

// No time passes: any recognizer whose minimum duration is within `seconds` gets Began then Ended
// at the centre.
ActionResult longPress(View& view, double seconds) {
  auto keep = view.weak_from_this().lock();
  Point centre = view.bounds().center();
  if (ActionResult r = reachable(view, centre); !r) return r;
  auto recognizer = recognizerFor<LongPressGestureRecognizer>(
      view, [&](const LongPressGestureRecognizer& l) { return l.minimumPressDuration() <= seconds; });
  if (!recognizer) return ActionResult::failure("nothing answers a long press on " + named(view));
  Point at = inRecognizerView(*recognizer, view, centre);
  recognizer->deliver(GestureState::Began, at);
  recognizer->deliver(GestureState::Ended, at);
  return ActionResult::success();
}

ActionResult pan(View& view, Point translation, Point velocity) {
  auto keep = view.weak_from_this().lock();
  Point centre = view.bounds().center();
  if (ActionResult r = reachable(view, centre); !r) return r;
  auto recognizer = recognizerFor<PanGestureRecognizer>(view, [](const PanGestureRecognizer&) { return true; });
  if (!recognizer) return ActionResult::failure("nothing answers a drag on " + named(view));
  Point start = inRecognizerView(*recognizer, view, centre);
  // The translation is cleared before Began, so the gesture starts from zero. Example: a start of
  // (50,50) with translation (30,0) ends at (80,50).
  recognizer->setTranslation({0, 0});
  recognizer->setVelocity({0, 0});
  recognizer->deliver(GestureState::Began, start);
  recognizer->setTranslation(translation);
  recognizer->setVelocity(velocity);
  Point end{start.x + translation.x, start.y + translation.y};
  recognizer->deliver(GestureState::Changed, end);
  recognizer->deliver(GestureState::Ended, end);
  return ActionResult::success();
}

HeldTouch::HeldTouch(HeldTouch&& other) noexcept
    : view_(std::move(other.view_)), down_(other.down_), inside_(other.inside_) {
  // The moved-from touch is marked up, so its destructor cancels nothing.
  other.down_ = false;
  other.inside_ = false;
}

HeldTouch& HeldTouch::operator=(HeldTouch&& other) noexcept {
  if (this != &other) {
    // A touch already held by this object is cancelled before it takes over the other's.
    cancel();
    view_ = std::move(other.view_);
    down_ = other.down_;
    inside_ = other.inside_;
    other.down_ = false;
    other.inside_ = false;
  }
  return *this;
}

HeldTouch::~HeldTouch() { cancel(); }

ActionResult HeldTouch::press(View& view) {
  if (down_) return ActionResult::failure("the finger is already down");
  auto keep = view.weak_from_this().lock();
  // The centre comes from the bounds' size alone, not from bounds().center() as tap uses, so it
  // ignores the bounds origin.
  const Point centre{view.bounds().width() / 2, view.bounds().height() / 2};
  if (ActionResult r = reachable(view, centre); !r) return r;
  auto* control = dynamic_cast<Control*>(&view);
  if (control == nullptr) return ActionResult::failure("nothing answers a held touch on " + named(view));
  if (!control->isEnabled()) return ActionResult::failure(named(view) + " is disabled");
  // view_ is set only here and only to a Control, which lets later steps cast it back without
  // checking.
  view_ = keep;
  down_ = true;
  inside_ = true;
  control->touchDown(centre);
  return ActionResult::success();
}

ActionResult HeldTouch::held(const char* step) {
  if (!down_) return ActionResult::failure(std::string("no finger is down to ") + step);
  // A view that has gone clears down_, so later steps report no finger rather than this again.
  if (view_.expired()) {
    // The control went with its screen: the system ended the touch with it.
    down_ = false;
    return ActionResult::failure(std::string("the held view is gone; cannot ") + step);
  }
  return ActionResult::success();
}

ActionResult HeldTouch::dragOut() {
  if (ActionResult r = held("slide off"); !r) return r;
  // A repeated slide-off does nothing and succeeds, and dragIn works the same way.
  if (!inside_) return ActionResult::success();
  auto keep = view_.lock();
  inside_ = false;
  static_cast<Control&>(*keep).touchDragExit();
  return ActionResult::success();
}

ActionResult HeldTouch::dragIn() {
  if (ActionResult r = held("slide back"); !r) return r;
  if (inside_) return ActionResult::success();
  auto keep = view_.lock();
  inside_ = true;
  static_cast<Control&>(*keep).touchDragEnter();
  return ActionResult::success();
}

ActionResult HeldTouch::release() {
  if (ActionResult r = held("lift"); !r) return r;
  auto keep = view_.lock();
  auto& control = static_cast<Control&>(*keep);
  // down_ is cleared before the control is called, so a failure below still leaves no finger held.
  down_ = false;
  if (!keep->window()) {
    control.touchCancel();
    return ActionResult::failure(named(*keep) + " left the screen while held; the touch was cancelled");
  }
  const Point centre{keep->bounds().width() / 2, keep->bounds().height() / 2};
  // Outside the control the lift lands up and to the left of its bounds. Example: a 60x40 control
  // lifts at (30,20) inside, or at (-130,-120) outside.
  control.touchUp(inside_ ? centre : Point{-centre.x - 100, -centre.y - 100});
  return ActionResult::success();
}

void HeldTouch::cancel() {
  if (!down_) return;
  down_ = false;
  if (auto keep = view_.lock()) static_cast<Control&>(*keep).touchCancel();
}

ActionResult type(View& view, std::string_view text) {
  auto keep = view.weak_from_this().lock();
  auto* input = dynamic_cast<TextInput*>(&view);
  if (input == nullptr) return ActionResult::failure(named(view) + " does not take text");
  // A text view scrolled to its last lines is reached where it shows them.
  if (ActionResult r = reachable(view, view.bounds().center()); !r) return r;
  // Text is inserted only after the view takes the keyboard; a refusal types nothing.
  if (!input->becomeFirstResponder()) return ActionResult::failure(named(view) + " refused the keyboard");
  input->insertText(text);
  return ActionResult::success();
}

ActionResult pressReturn(View& view) {
  auto keep = view.weak_from_this().lock();
  auto* input = dynamic_cast<TextInput*>(&view);
  // Return and delete need the keyboard on this view already; neither action gives it the
  // keyboard.
  if (input == nullptr || !input->isFirstResponder()) {
    return ActionResult::failure(named(view) + " does not have the keyboard");
  }
  input->pressReturnKey();
  return ActionResult::success();
}

ActionResult deleteBackward(View& view, int times) {
  auto keep = view.weak_from_this().lock();
  auto* input = dynamic_cast<TextInput*>(&view);
  if (input == nullptr || !input->isFirstResponder()) {
    return ActionResult::failure(named(view) + " does not have the keyboard");
  }
  for (int i = 0; i < times; ++i) input->deleteBackward();
  return ActionResult::success();
}

ActionResult dragThrough(ScrollView& view, const std::vector<Point>& offsets, Point velocity) {
  auto keep = view.weak_from_this().lock();
  // The finger lands where the view shows: its middle, or, when something lies over that (the chat's input bar
  // raised with the keyboard), the nearest point of a grid over it that nothing covers.
  const Rect visible = view.bounds();
  Point centre{visible.midX(), visible.midY()};
  if (ActionResult r = reachable(view, centre); !r) {
    constexpr int kGrid = 9;
    std::vector<Point> points;
    // The fallback tries the centres of a 9x9 grid, sorted by squared distance from the middle;
    // the stable sort keeps row order among equal distances. Example: a width of 90 gives columns
    // at x 5, 15, …, 85.
    for (int row = 0; row < kGrid; ++row) {
      for (int column = 0; column < kGrid; ++column) {
        points.push_back({visible.minX() + visible.size.width * (column + 0.5) / kGrid,
                          visible.minY() + visible.size.height * (row + 0.5) / kGrid});
      }
    }
    const auto away = [&](const Point& p) {
      return (p.x - centre.x) * (p.x - centre.x) + (p.y - centre.y) * (p.y - centre.y);
    };
    std::stable_sort(points.begin(), points.end(), [&](const Point& a, const Point& b) { return away(a) < away(b); });
    const auto open = std::find_if(points.begin(), points.end(), [&](const Point& p) { return reachable(view, p).ok; });
    // When no grid point is reachable, the failure for the middle is returned.
    if (open == points.end()) return r;
    centre = *open;
  }
  const auto& recognizer = view.panGestureRecognizer();
  if (!recognizer->shouldBegin()) return ActionResult::failure(named(view) + " does not scroll");
  const Point start = view.contentOffset();
  recognizer->setTranslation({0, 0});
  recognizer->setVelocity({0, 0});
  recognizer->deliver(GestureState::Began, centre);
  Point finger = centre;
  for (const Point& offset : offsets) {
    // Offsets are content offsets, and the finger moves opposite to them. Example: a start of
    // (0,0) and an offset of (0,200) give translation (0,-200), moving the finger 200 points up.
    const Point moved{start.x - offset.x, start.y - offset.y};
    recognizer->setTranslation(moved);
    finger = {centre.x + moved.x, centre.y + moved.y};
    recognizer->deliver(GestureState::Changed, finger);
  }
  // Velocity is set only for Ended; every Changed step carries zero velocity.
  recognizer->setVelocity(velocity);
  recognizer->deliver(GestureState::Ended, finger);
  return ActionResult::success();
}

ActionResult drag(ScrollView& view, Point offset, Point velocity) { return dragThrough(view, {offset}, velocity); }

ActionResult pinch(ScrollView& view, double scale) {
  auto keep = view.weak_from_this().lock();
  const Rect visible = view.bounds();
  if (ActionResult r = reachable(view, {visible.midX(), visible.midY()}); !r) return r;
  // A pinch needs a delegate that names a view to zoom.
  if (!view.delegate() || !view.delegate()->viewForZoomingInScrollView(view)) {
    return ActionResult::failure(named(view) + " does not zoom");
  }
  view.pinch(scale);
  return ActionResult::success();
}

ActionResult selectRow(TableView& table, IndexPath row) {
  auto keep = table.weak_from_this().lock();
  auto cell = table.cellForRowAtIndexPath(row);
  // When the table gives no cell for the row, the row is reported as not on screen.
  if (!cell) return ActionResult::failure("row " + toString(row) + " of " + named(table) + " is not on screen");
  return tap(*cell);
}

ActionResult swipeToDelete(TableView& table, IndexPath row) {
  auto keep = table.weak_from_this().lock();
  auto cell = table.cellForRowAtIndexPath(row);
  if (!cell) return ActionResult::failure("row " + toString(row) + " of " + named(table) + " is not on screen");
  if (ActionResult r = reachable(*cell, {cell->bounds().midX(), cell->bounds().midY()}); !r) return r;
  if (!table.swipeToDeleteRow(row)) return ActionResult::failure("row " + toString(row) + " cannot be deleted");
  return ActionResult::success();
}

ActionResult touchSectionIndex(TableView& table, std::string_view title) {
  auto keep = table.weak_from_this().lock();
  const Rect visible = table.bounds();
  // The touch is checked one point inside the right edge, halfway down.
  if (ActionResult r = reachable(table, {visible.maxX() - 1, visible.midY()}); !r) return r;
  if (!table.touchSectionIndexTitle(std::string(title))) {
    return ActionResult::failure("the section index of " + named(table) + " has no \"" + std::string(title) + "\"");
  }
  return ActionResult::success();
}

ActionResult selectItem(CollectionView& collection, IndexPath item) {
  auto keep = collection.weak_from_this().lock();
  auto cell = collection.cellForItemAtIndexPath(item);
  if (!cell) {
    return ActionResult::failure("item " + toString(item) + " of " + named(collection) + " is not on screen");
  }
  return tap(*cell);
}

ActionResult spinPicker(PickerView& picker, long row, long component) {
  auto keep = picker.weak_from_this().lock();
  if (ActionResult r = reachable(picker, {picker.bounds().midX(), picker.bounds().midY()}); !r) return r;
  if (!picker.spinToRow(row, component)) {
    return ActionResult::failure(named(picker) + " has no row " + std::to_string(row) + " in component " +
                                 std::to_string(component));
  }
  return ActionResult::success();
}

ActionResult spinDatePicker(DatePicker& picker, std::chrono::system_clock::time_point date) {
  auto keep = picker.weak_from_this().lock();
  if (ActionResult r = reachable(picker, {picker.bounds().midX(), picker.bounds().midY()}); !r) return r;
  if (!picker.isEnabled()) return ActionResult::failure(named(picker) + " is disabled");
  picker.spinToDate(date);
  return ActionResult::success();
}

ActionResult tapMenuItem(std::string_view title) {
  MenuController& menu = MenuController::shared();
  // The screen as it is now, laid out in order: a list reloaded under the menu places its rows first, and then the
  // menu goes if its target has left the screen.
  if (auto drawn = menu.menuView()) {
    if (auto window = drawn->window()) window->layoutIfNeeded();
  }
  if (!menu.isMenuVisible()) return ActionResult::failure("the edit menu is not showing");
  // The finger lands on the command's button where the menu is drawn; a menu of a target in no window has none.
  if (auto drawn = menu.menuView()) {
    // A drawn button is tapped like any view, so it can be reported as covered; chooseItem is used
    // only when the menu has no view or no such button.
    if (auto button = drawn->buttonFor(std::string(title))) return tap(*button);
  }
  if (!menu.chooseItem(std::string(title))) {
    return ActionResult::failure("the edit menu has no \"" + std::string(title) + "\"");
  }
  return ActionResult::success();
}

ActionResult tapLink(WebView& webView, std::string_view text) {
  auto keep = webView.weak_from_this().lock();
  if (ActionResult r = reachable(webView, {webView.bounds().midX(), webView.bounds().midY()}); !r) return r;
  for (const WebLink& link : webView.links()) {
    // The first link whose text matches exactly is followed.
    if (link.text == text) {
      webView.followLink(link.href);
      return ActionResult::success();
    }
  }
  return ActionResult::failure("the page of " + named(webView) + " has no link \"" + std::string(text) + "\"");
}

ActionResult tapLink(TextView& textView, std::string_view text) {
  auto keep = textView.weak_from_this().lock();
  if (ActionResult r = reachable(textView, {textView.bounds().midX(), textView.bounds().midY()}); !r) return r;
  for (const DetectedItem& item : textView.detectedItems()) {
    if (item.text != text) continue;
    // A detected item with no address is reported as leading nowhere rather than opened.
    if (item.url.empty()) return ActionResult::failure("\"" + std::string(text) + "\" leads nowhere here");
    if (!textView.openDetectedItem(text)) return ActionResult::failure("no app opens " + item.url);
    return ActionResult::success();
  }
  return ActionResult::failure(named(textView) + " shows no link \"" + std::string(text) + "\"");
}

ActionResult swipeBack(NavigationController& navigation) {
  auto keep = navigation.weak_from_this().lock();
  auto gesture = navigation.interactivePopGestureRecognizer();
  if (!navigation.isViewLoaded() || !gesture || gesture->view() == nullptr) {
    return ActionResult::failure("the navigation stack is not on screen");
  }
  if (!gesture->shouldBegin()) return ActionResult::failure("the back swipe does not begin here");
  // The swipe starts 8 points from the left edge, halfway down, and moves 60% of the width at 600
  // points a second. Example: a width of 320 gives a translation of 192, ending at x 200.
  Point edge{8, navigation.view()->bounds().height() / 2};
  gesture->setTranslation({0, 0});
  gesture->deliver(GestureState::Began, edge);
  gesture->setTranslation({navigation.view()->bounds().width() * 0.6, 0});
  gesture->setVelocity({600, 0});
  gesture->deliver(GestureState::Changed, {edge.x + navigation.view()->bounds().width() * 0.6, edge.y});
  gesture->deliver(GestureState::Ended, {edge.x + navigation.view()->bounds().width() * 0.6, edge.y});
  return ActionResult::success();
}

}  // namespace ui
