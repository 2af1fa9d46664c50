/*
 * Maintains the view tree. Each view owns its subviews through shared pointers and points back to
 * its superview with a raw pointer, which the destructor and detachFromSuperview clear. A frame or
 * alpha set inside an animation block records the value shown at that moment as the start of an
 * Animated value, and the presentation getters blend from it by the Animator's clock. Coordinates
 * convert through the root's space, layoutIfNeeded runs top-down, and hitTest tries children from
 * the front. Keyframe animations are dropped after their duration by a delayed main-loop task.
 */
#include "platform/ui/View.h"

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <typeinfo>

#include "platform/runtime/Process.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"

namespace ui {

// The frame's origin is kept apart; the bounds start at (0, 0) with the frame's size.
View::View(Rect frame) : origin_(frame.origin), bounds_({0, 0}, frame.size) {}

View::~View() {
  // Recognizers and children held elsewhere outlive this view, so their back pointers are cleared
  // rather than left dangling.
  for (auto& recognizer : gestures_) recognizer->view_ = nullptr;
  for (auto& child : subviews_) child->superview_ = nullptr;
}

// Null also when the superview is not held by a shared pointer, since lock then fails.
std::shared_ptr<View> View::superview() const { return superview_ ? superview_->weak_from_this().lock() : nullptr; }

void View::setFrame(const Rect& frame) {
  if (const AnimationTiming* timing = Animator::activeTiming()) {
    // Starting from the frame shown now lets a change made mid-animation continue from where the
    // view is drawn; outside a block any running frame animation is dropped.
    frameAnimation_ = Animated<Rect>{presentationFrame(), frame, *timing};
  } else {
    frameAnimation_.reset();
  }
  origin_ = frame.origin;
  // Only a size change asks for layout; moving alone does not.
  if (bounds_.size != frame.size) {
    bounds_.size = frame.size;
    setNeedsLayout();
  }
}

void View::setBounds(const Rect& bounds) {
  Point c = center();
  if (bounds_.size != bounds.size) setNeedsLayout();
  bounds_ = bounds;
  // Keeps the centre fixed: for example, a centre of (50, 50) with a new size of 40 by 20 gives an
  // origin of (30, 40).
  origin_ = {c.x - bounds.width() / 2, c.y - bounds.height() / 2};
}

void View::setCenter(Point c) { origin_ = {c.x - bounds_.width() / 2, c.y - bounds_.height() / 2}; }

void View::setAlpha(double alpha) {
  // Clamped first, so both animation ends lie within 0 to 1.
  alpha = std::clamp(alpha, 0.0, 1.0);
  if (const AnimationTiming* timing = Animator::activeTiming()) {
    alphaAnimation_ = Animated<double>{presentationAlpha(), alpha, *timing};
  } else {
    alphaAnimation_.reset();
  }
  alpha_ = alpha;
}

double View::presentationAlpha() const {
  if (!alphaAnimation_) return alpha_;
  double p = alphaAnimation_->timing.progress(Animator::now());
  // Once progress reaches 1 the model value is returned as it stands. Example: from 0 to 1 at a
  // progress of 0.25 gives 0.25.
  return p >= 1 ? alpha_ : alphaAnimation_->from + (alphaAnimation_->to - alphaAnimation_->from) * p;
}

Rect View::presentationFrame() const {
  if (!frameAnimation_) return frame();
  double p = frameAnimation_->timing.progress(Animator::now());
  if (p >= 1) return frame();
  const Rect& a = frameAnimation_->from;
  const Rect& b = frameAnimation_->to;
  auto mix = [p](double x, double y) { return x + (y - x) * p; };
  // Each of x, y, width and height is blended on its own; for example, an x going from 0 to 100 at
  // a progress of 0.5 gives 50.
  return {mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height())};
}

Color View::tintColor() const {
  for (const View* v = this; v != nullptr; v = v->superview_) {
    // The nearest view, itself included, that set a tint decides; without one a fixed default
    // colour is returned.
    if (v->hasTint_) return v->tintColor_;
  }
  return Color::rgba(0, 122 / 255.0, 1, 1);
}

// --- Tree -------------------------------------------------------------------------------------------------------

void View::detachFromSuperview() {
  View* parent = superview_;
  if (parent == nullptr) return;
  // The back pointer is cleared before the erase, which may release the last strong reference to
  // this view; insertSubview and removeFromSuperview each hold one across the call.
  superview_ = nullptr;
  auto& siblings = parent->subviews_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& v) { return v.get() == this; });
  if (it != siblings.end()) siblings.erase(it);
}

void View::leaveWindow(std::shared_ptr<Window> next) const {
  // A view with no superview, or with no Process running, resigns nothing.
  if (superview_ == nullptr || platform::Process::currentOrNull() == nullptr) return;
  auto now = window();
  // As on the phone, a first responder that leaves its window gives the keyboard up.
  if (now && now != next) Keyboard::shared().resignWithin(*this);
}

void View::addSubview(const std::shared_ptr<View>& view) { insertSubview(view, subviews_.size()); }

void View::insertSubview(const std::shared_ptr<View>& view, size_t index) {
  // Refuses null, the view itself, and any ancestor of this view, which would close a cycle.
  if (!view || view.get() == this || isDescendantOf(*view)) return;
  auto keep = view;  // the view may be held only by its old superview
  // Runs before detaching, because finding the current window needs superview_.
  keep->leaveWindow(window());
  keep->detachFromSuperview();
  keep->superview_ = this;
  // A view added again through this path becomes public; addPrivateSubview marks it private after
  // the insert.
  keep->privateSubview_ = false;
  // An index past the end appends.
  subviews_.insert(subviews_.begin() + static_cast<ptrdiff_t>(std::min(index, subviews_.size())), keep);
  keep->setNeedsLayout();
  keep->didMoveToSuperview();
}

void View::addPrivateSubview(const std::shared_ptr<View>& part, size_t index) {
  insertSubview(part, index);
  part->privateSubview_ = true;
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View& sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == &sibling; });
  if (it == subviews_.end()) return addSubview(view);
  size_t index = static_cast<size_t>(it - subviews_.begin()) + 1;
  if (view && view->superview_ == this) {
    auto own = std::find(subviews_.begin(), subviews_.end(), view);
    // Detaching the view from an earlier slot shifts the target left by one. Example: in [A, B,
    // C], putting A above C gives index 3, then 2, then [B, C, A].
    if (static_cast<size_t>(own - subviews_.begin()) < index) --index;
  }
  insertSubview(view, index);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View& sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == &sibling; });
  // An unknown sibling sends the view to the back, whereas insertSubviewAbove falls back to the
  // front.
  if (it == subviews_.end()) return insertSubview(view, 0);
  size_t index = static_cast<size_t>(it - subviews_.begin());
  if (view && view->superview_ == this) {
    auto own = std::find(subviews_.begin(), subviews_.end(), view);
    // Example: in [A, B, C], putting A below C gives index 2, then 1, then [B, A, C].
    if (static_cast<size_t>(own - subviews_.begin()) < index) --index;
  }
  insertSubview(view, index);
}

void View::removeFromSuperview() {
  // Null when the view has no shared owner; otherwise it keeps the view alive through the hooks
  // below.
  auto keep = weak_from_this().lock();  // lives until the caller's call returns
  leaveWindow(nullptr);
  detachFromSuperview();
  privateSubview_ = false;
  didMoveToSuperview();
}

void View::bringSubviewToFront(const View& view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == &view; });
  if (it == subviews_.end()) return;
  // The last subview is the frontmost: it is the one hitTest tries first.
  std::rotate(it, it + 1, subviews_.end());
}

void View::sendSubviewToBack(const View& view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == &view; });
  if (it == subviews_.end()) return;
  std::rotate(subviews_.begin(), it, it + 1);
}

bool View::isDescendantOf(const View& view) const {
  // A view counts as its own descendant.
  for (const View* v = this; v != nullptr; v = v->superview_) {
    if (v == &view) return true;
  }
  return false;
}

std::shared_ptr<Window> View::window() const {
  const View* root = this;
  while (root->superview_ != nullptr) root = root->superview_;
  auto shared = std::const_pointer_cast<View>(root->weak_from_this().lock());
  // Null unless the root of the tree is a Window held by a shared pointer.
  return std::dynamic_pointer_cast<Window>(shared);
}

std::shared_ptr<View> View::viewWithTag(long tag) {
  // Searches depth-first, this view first and then each child in order, so the first match in that
  // order wins.
  if (tag_ == tag) return weak_from_this().lock();
  for (const auto& child : subviews_) {
    if (auto found = child->viewWithTag(tag)) return found;
  }
  return nullptr;
}

std::string View::className() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // Falls back to the mangled name when demangling fails; the namespace is then cut, so
  // "ui::TextView" becomes "TextView".
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
  std::free(demangled);
  if (size_t colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

// --- Events -----------------------------------------------------------------------------------------------------

bool View::pointInside(Point point) const { return bounds_.contains(point); }

std::shared_ptr<View> View::hitTest(Point point) {
  // Hidden views, views with interaction off, and views whose model alpha is below 0.01 hide their
  // whole subtree from touches.
  if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
  if (!pointInside(point)) return nullptr;
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    const auto& child = *it;
    // Moves the point into the child's bounds space. Example: a point at (30, 40), a child origin
    // of (10, 10) and a bounds origin of (0, 5) give (20, 35).
    Point local{point.x - child->origin_.x + child->bounds_.x(), point.y - child->origin_.y + child->bounds_.y()};
    if (auto hit = child->hitTest(local)) return hit;
  }
  // No child took the point, so this view does.
  return weak_from_this().lock();
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  if (!recognizer) return;
  // A recognizer moves from its old view before it joins this one.
  if (recognizer->view_ != nullptr && recognizer->view_ != this)
    recognizer->view_->removeGestureRecognizer(*recognizer);
  // Adding the same recognizer twice keeps a single entry.
  if (std::find(gestures_.begin(), gestures_.end(), recognizer) == gestures_.end()) gestures_.push_back(recognizer);
  recognizer->view_ = this;
}

void View::removeGestureRecognizer(const GestureRecognizer& recognizer) {
  auto it = std::find_if(gestures_.begin(), gestures_.end(), [&](const auto& g) { return g.get() == &recognizer; });
  if (it == gestures_.end()) return;
  (*it)->view_ = nullptr;
  gestures_.erase(it);
}

// --- Coordinates ------------------------------------------------------------------------------------------------

Point View::originInRoot() const {
  // Where this view's bounds origin lies in the root's coordinates.
  Point p{-bounds_.x(), -bounds_.y()};
  for (const View* v = this; v->superview_ != nullptr; v = v->superview_) {
    // Each level adds the view's origin minus its parent's scroll. Example: a parent whose bounds
    // origin is (0, 100) and a child at (10, 10) give (10, -90).
    p.x += v->origin_.x - v->superview_->bounds_.x();
    p.y += v->origin_.y - v->superview_->bounds_.y();
  }
  return p;
}

Point View::convertPoint(Point point, const View* to) const {
  Point mine = originInRoot();
  Point root{point.x + mine.x, point.y + mine.y};
  if (to == nullptr) return root;
  Point theirs = to->originInRoot();
  // Converts through the root: up from this view, then down into `to`.
  return {root.x - theirs.x, root.y - theirs.y};
}

Point View::convertPointFrom(Point point, const View* from) const {
  // A null `from` means the point is already in root coordinates.
  Point root = from == nullptr ? point : from->convertPoint(point, nullptr);
  Point mine = originInRoot();
  return {root.x - mine.x, root.y - mine.y};
}

// Only the origin moves; the size is kept as it is.
Rect View::convertRect(const Rect& rect, const View* to) const { return {convertPoint(rect.origin, to), rect.size}; }

Rect View::convertRectFrom(const Rect& rect, const View* from) const {
  return {convertPointFrom(rect.origin, from), rect.size};
}

// --- Layout and drawing -----------------------------------------------------------------------------------------

void View::layoutIfNeeded() {
  auto keep = weak_from_this().lock();
  if (needsLayout_) {
    // Cleared before layoutSubviews, so a request made during it stays pending for the next pass.
    needsLayout_ = false;
    layoutSubviews();
  }
  // Iterates over a copy, because a child's layout may add or remove siblings.
  std::vector<std::shared_ptr<View>> children = subviews_;
  for (const auto& child : children) child->layoutIfNeeded();
}

Size View::sizeThatFits(Size) const { return bounds_.size; }

void View::sizeToFit() {
  // Passes the current size; setFrame animates the change when called inside an animation block.
  Size fitted = sizeThatFits(bounds_.size);
  setFrame({origin_, fitted});
}

void View::drawRect(GraphicsContext&, const Rect&) {}

// --- Animations -------------------------------------------------------------------------------------------------

void View::addAnimation(const KeyframeAnimation& animation, const std::string& key) {
  animations_[key] = animation;
  std::weak_ptr<View> weak = weak_from_this();
  // A view with no shared owner stores the animation but schedules no removal, so it stays until
  // replaced.
  if (weak.expired()) return;
  auto delay = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(animation.duration));
  platform::Process::current().mainLoop().postAfter(delay, [weak, key, animation] {
    auto view = weak.lock();
    if (!view) return;
    auto it = view->animations_.find(key);
    // Removes the entry only if the key still holds the same values and key path, so a different
    // animation added later under that key is kept.
    if (it != view->animations_.end() && it->second.values == animation.values &&
        it->second.keyPath == animation.keyPath) {
      view->animations_.erase(it);
    }
  });
}

const KeyframeAnimation* View::animationForKey(const std::string& key) const {
  auto it = animations_.find(key);
  // Points into the map, so the pointer dangles once the entry is erased.
  return it == animations_.end() ? nullptr : &it->second;
}

void View::animate(double duration, double delay, AnimationOptions options, const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
  Animator::current().animate(duration, delay, options, animations, std::move(completion));
}

void View::animate(double duration, const std::function<void()>& animations, std::function<void(bool)> completion) {
  // The short form runs with no delay and no options.
  Animator::current().animate(duration, 0, AnimationOptions::None, animations, std::move(completion));
}

void View::setAnimationsEnabled(bool enabled) { Animator::current().setEnabled(enabled); }

bool View::areAnimationsEnabled() { return Animator::current().enabled(); }

}  // namespace ui
