/*
 * Keeps the content offset as the bounds' origin, so every offset change goes through
 * setContentOffset, which runs the subclass hook, then the delegate, then the ContentOffset
 * observers. A private pan recognizer drives handlePan; at release endDrag picks a resting offset
 * with restingOffset, and when that differs from the current offset decelerationStep moves there
 * in steps posted on the main loop. Each posted step carries the deceleration_ count at posting,
 * so a new drag or a finished run turns the remaining steps into no-ops. Zooming resizes the
 * delegate's zoom view and the content size together. Observers are shared entries that handles
 * mark inactive and notify sweeps out.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/runtime/Process.h"
#include "platform/ui/PanGestureRecognizer.h"

namespace ui {
namespace {

// The scroll view's own drag: it begins only while the scroll view scrolls.
class ScrollPan : public PanGestureRecognizer {
 public:
  // Declines unless the recognizer sits on a ScrollView with scrolling enabled, and only then asks
  // the base pan's own test.
  bool shouldBegin() override {
    auto* scroll = dynamic_cast<ScrollView*>(view());
    return scroll != nullptr && scroll->isScrollEnabled() && PanGestureRecognizer::shouldBegin();
  }
};

// When low exceeds high, low wins because max is applied last: clampTo(5, 10, 0) gives 10.
double clampTo(double value, double low, double high) { return std::max(low, std::min(value, high)); }

}  // namespace

ScrollView::ScrollView(Rect frame) : View(frame), pan_(std::make_shared<ScrollPan>()) {
  setClipsToBounds(true);
  // Acts only while the recognizer's view is this scroll view.
  pan_->addTarget([this](GestureRecognizer& r) {
    if (r.view() == this) handlePan(r);
  });
  addGestureRecognizer(pan_);
}

ScrollView::~ScrollView() = default;

// --- Content ----------------------------------------------------------------------------------------------------

void ScrollView::setContentOffset(Point offset, bool) {
  // Not clamped here; the drag, deceleration and scrollRectToVisible clamp before calling when
  // they need the range.
  setBounds({offset, bounds().size});
  contentOffsetDidChange();
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
  notify(ScrollProperty::ContentOffset);
}

void ScrollView::setContentSize(Size size) {
  contentSize_ = size;
  notify(ScrollProperty::ContentSize);
}

void ScrollView::setContentInset(const EdgeInsets& insets) {
  contentInset_ = insets;
  notify(ScrollProperty::ContentInset);
}

Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

// Example: content height 1000, insets 0, bounds height 568 gives a maximum y of 432; with content
// height 300 the sum is −268, so std::max pins it to the minimum, 0.
Point ScrollView::maximumContentOffset() const {
  Point low = minimumContentOffset();
  return {std::max(low.x, contentSize_.width + contentInset_.right - bounds().width()),
          std::max(low.y, contentSize_.height + contentInset_.bottom - bounds().height())};
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
  Point offset = contentOffset();
  const Size size = bounds().size;
  // The far edge is handled before the near edge, so a rect taller than the bounds shows its top:
  // y 100…800 in height 568 first sets 232, then 100.
  if (rect.maxX() > offset.x + size.width) offset.x = rect.maxX() - size.width;
  if (rect.minX() < offset.x) offset.x = rect.minX();
  if (rect.maxY() > offset.y + size.height) offset.y = rect.maxY() - size.height;
  if (rect.minY() < offset.y) offset.y = rect.minY();
  Point low = minimumContentOffset();
  Point high = maximumContentOffset();
  offset = {clampTo(offset.x, low.x, high.x), clampTo(offset.y, low.y, high.y)};
  if (offset != contentOffset()) setContentOffset(offset, animated);
}

bool ScrollView::movesHorizontally() const {
  // Content plus both insets wider than the bounds, or bouncing allowed with
  // alwaysBounceHorizontal set.
  return contentSize_.width + contentInset_.left + contentInset_.right > bounds().width() ||
         (bounces_ && alwaysBounceHorizontal_);
}

bool ScrollView::movesVertically() const {
  return contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().height() ||
         (bounces_ && alwaysBounceVertical_);
}

// --- Dragging ---------------------------------------------------------------------------------------------------

void ScrollView::handlePan(GestureRecognizer& recognizer) {
  // Holds the view alive while delegate and observer callbacks run, since one of them may drop its
  // last owner.
  auto keep = weak_from_this().lock();
  auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
  switch (recognizer.state()) {
    case GestureState::Began:
      stopDecelerating();
      dragging_ = true;
      dragStartOffset_ = contentOffset();
      if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
      notify(ScrollProperty::Dragging);
      break;
    case GestureState::Changed: {
      // A Changed with no Began that set dragging_ is ignored.
      if (!dragging_) break;
      Point t = pan.translationInView();
      // Measured from the offset at the drag's start with the pan's total translation, and
      // subtracted because the content moves against the finger.
      Point target = dragStartOffset_;
      if (movesHorizontally()) target.x -= t.x;
      if (movesVertically()) target.y -= t.y;
      // With bounces the offset may go past its range; the deceleration after release brings it
      // back.
      if (!bounces_) {
        Point low = minimumContentOffset();
        Point high = maximumContentOffset();
        target = {clampTo(target.x, low.x, high.x), clampTo(target.y, low.y, high.y)};
      }
      setContentOffset(target);
      break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled:
      // endDrag clears dragging_, so a drag ends at most once.
      if (dragging_) endDrag(pan.velocityInView());
      break;
    default:
      break;
  }
}

Point ScrollView::restingOffset(Point from, Point velocity) const {
  Point rest = from;
  if (pagingEnabled_) {
    // Example: page width 320, content 960 gives 3 pages; offset 400 is page 1.25; a positive
    // speed picks 2 (640), a negative one 1 (320), zero rounds to 1 (320); the result is clamped
    // to pages 0…2.
    auto page = [](double offset, double pageSize, double contentSize, double speed) {
      // A page size of zero or less would divide by zero, so the offset stays as it is.
      if (pageSize <= 0) return offset;
      const double pages = std::max(1.0, std::ceil(contentSize / pageSize));
      const double at = offset / pageSize;
      double chosen = speed > 0 ? std::floor(at) + 1 : speed < 0 ? std::ceil(at) - 1 : std::round(at);
      return clampTo(chosen, 0, pages - 1) * pageSize;
    };
    // The content moves against the finger.
    rest.x = page(from.x, bounds().width(), contentSize_.width, -velocity.x);
    rest.y = page(from.y, bounds().height(), contentSize_.height, -velocity.y);
    // An axis that does not move keeps its released offset instead of snapping to a page.
    if (!movesHorizontally()) rest.x = from.x;
    if (!movesVertically()) rest.y = from.y;
  }
  // Without paging rest equals from, so a release inside the range gives no deceleration, and one
  // bounced out comes back to the nearest end.
  Point low = minimumContentOffset();
  Point high = maximumContentOffset();
  return {clampTo(rest.x, low.x, high.x), clampTo(rest.y, low.y, high.y)};
}

void ScrollView::endDrag(Point velocity) {
  dragging_ = false;
  // An observer may move the content or change the insets here (a refresh header that starts at the release);
  // the content then comes to rest from where it left it.
  notify(ScrollProperty::Dragging);
  // Read after notify because an observer may have moved the content.
  const Point rest = restingOffset(contentOffset(), velocity);
  decelerationTarget_ = rest;
  const bool willDecelerate = rest != contentOffset();
  if (auto d = delegate()) d->scrollViewDidEndDragging(*this, willDecelerate);
  if (!willDecelerate) return;
  decelerating_ = true;
  if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
  // With animations off, step 3 reaches the rest at once and ends the deceleration synchronously.
  if (!areAnimationsEnabled()) {
    decelerationStep(3);
    return;
  }
  // Step 0 moves nothing; it only schedules step 1.
  decelerationStep(0);
}

void ScrollView::decelerationStep(int step) {
  if (!decelerating_) return;
  // Paging keeps the page chosen at the release; otherwise the content comes back inside the range as it is
  // now, so that an inset changed on the way (a refresh header) is where it comes to rest.
  Point from = contentOffset();
  Point rest = pagingEnabled_ ? decelerationTarget_ : from;
  Point low = minimumContentOffset();
  Point high = maximumContentOffset();
  rest = {clampTo(rest.x, low.x, high.x), clampTo(rest.y, low.y, high.y)};
  // Example: from 0 toward 300 the steps land at 100, 200, then 300, each recomputing from and
  // rest.
  if (step > 0) {
    const double share = step >= 3 ? 1 : 1.0 / (4 - step);  // a third, then half of what is left, then all
    setContentOffset({from.x + (rest.x - from.x) * share, from.y + (rest.y - from.y) * share});
  }
  if (step >= 3) {
    decelerating_ = false;
    // Invalidates any step still posted for this run.
    ++deceleration_;
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
    return;
  }
  std::weak_ptr<View> weak = weak_from_this();
  // One third of kDecelerationTime per step, 0.1 s, so steps 1 to 3 span the whole time.
  auto delay = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(kDecelerationTime / 3));
  // The weak pointer lets a destroyed view skip the step; the captured run count skips it after
  // stopDecelerating or a finished run.
  platform::Process::current().mainLoop().postAfter(delay, [weak, step, run = deceleration_] {
    auto self = std::static_pointer_cast<ScrollView>(weak.lock());
    if (self && self->deceleration_ == run) self->decelerationStep(step + 1);
  });
}

void ScrollView::stopDecelerating() {
  // Ends the run silently: the delegate hears no did-end-decelerating.
  ++deceleration_;
  decelerating_ = false;
}

// --- Zoom -------------------------------------------------------------------------------------------------------

std::shared_ptr<View> ScrollView::zoomView() {
  auto d = delegate();
  return d ? d->viewForZoomingInScrollView(*this) : nullptr;
}

void ScrollView::applyZoom(double scale) {
  auto view = zoomView();
  if (!view) return;
  const Rect frame = view->frame();
  // The unzoomed size is recovered from the current frame: 600 wide at scale 2 is 300, which at
  // scale 3 becomes 900; the origin is kept.
  const Size unzoomed{frame.width() / zoomScale_, frame.height() / zoomScale_};
  zoomScale_ = scale;
  const Size zoomed{unzoomed.width * scale, unzoomed.height * scale};
  view->setFrame({frame.origin, zoomed});
  setContentSize(zoomed);
  if (auto d = delegate()) d->scrollViewDidZoom(*this);
}

void ScrollView::setZoomScale(double scale, bool) {
  // The upper limit is never below the minimum, so a maximum set lower than the minimum pins the
  // scale to the minimum.
  applyZoom(clampTo(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_)));
}

void ScrollView::zoomToRect(const Rect& rect, bool animated) {
  if (!zoomView() || rect.width() <= 0 || rect.height() <= 0) return;
  // Example: bounds 320 × 568 and rect 160 × 100 give min(2, 5.68) = 2, so the whole rect fits.
  const double wanted = std::min(bounds().width() / rect.width(), bounds().height() / rect.height());
  setZoomScale(wanted, animated);
  // Uses zoomScale_ as clamped, not the wanted scale, so the centre matches the zoom actually
  // reached.
  Point centre{rect.midX() * zoomScale_, rect.midY() * zoomScale_};
  Point low = minimumContentOffset();
  Point high = maximumContentOffset();
  setContentOffset({clampTo(centre.x - bounds().width() / 2, low.x, high.x),
                    clampTo(centre.y - bounds().height() / 2, low.y, high.y)},
                   animated);
}

void ScrollView::pinch(double scale) {
  auto view = zoomView();
  if (!view) return;
  setZoomScale(scale);
  // Reports the clamped scale, which may differ from the one asked for.
  if (auto d = delegate()) d->scrollViewDidEndZooming(*this, view.get(), zoomScale_);
}

// --- Associated objects ---------------------------------------------------------------------------------------

std::shared_ptr<void> ScrollView::associatedObject(std::string_view key) const {
  auto it = associated_.find(key);
  return it == associated_.end() ? nullptr : it->second;
}

void ScrollView::setAssociatedObject(std::string_view key, std::shared_ptr<void> object) {
  // A null object removes the key instead of storing null.
  if (!object) {
    if (auto it = associated_.find(key); it != associated_.end()) associated_.erase(it);
    return;
  }
  // The map's transparent std::less<> lets find take the string_view directly; only insertion
  // copies the key.
  associated_.insert_or_assign(std::string(key), std::move(object));
}

// --- Observers --------------------------------------------------------------------------------------------------

ScrollView::Observation& ScrollView::Observation::operator=(Observation&& other) noexcept {
  // Ends this handle's own observation before taking the other's; the moved-from handle's weak
  // pointer is left empty.
  if (this != &other) {
    reset();
    entry_ = std::move(other.entry_);
  }
  return *this;
}

void ScrollView::Observation::reset() {
  // Only marks the entry; it stays in observers_ until the next notify sweeps it, so a loop in
  // progress just skips it.
  if (auto entry = entry_.lock()) entry->active = false;
  entry_.reset();
}

bool ScrollView::Observation::isActive() const {
  auto entry = entry_.lock();
  return entry && entry->active;
}

ScrollView::Observation ScrollView::observe(ScrollProperty property, std::function<void(ScrollView&)> callback) {
  // observers_ holds the entry strongly and the handle weakly, so a handle outliving the view
  // reads as inactive.
  auto entry = std::make_shared<Observation::Entry>(Observation::Entry{property, std::move(callback), true});
  observers_.push_back(entry);
  return Observation(entry);
}

void ScrollView::notify(ScrollProperty property) {
  auto keep = weak_from_this().lock();
  std::erase_if(observers_, [](const auto& e) { return !e->active; });
  // Iterates a copy so callbacks may start or end observations; activity is checked again per
  // entry, and ones added during the loop wait for the next change.
  std::vector<std::shared_ptr<Observation::Entry>> entries = observers_;
  for (const auto& e : entries) {
    if (e->active && e->property == property) e->callback(*this);
  }
}

}  // namespace ui
