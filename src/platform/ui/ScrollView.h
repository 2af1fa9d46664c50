// A view that shows part of a larger content: the content offset is the bounds' origin, so subviews are laid
// out in content coordinates and the visible part is the bounds. A person drags it through its own pan
// recognizer (the drag helpers of Interaction.h act through it): while the finger moves the offset follows it
// exactly (there is no rubber band; an axis whose content fits moves only when told to bounce always, and
// never past its range without `bounces`); when the finger lets go the content decelerates on the Process
// clock over kDecelerationTime, in three steps, back inside its range, or to the nearest page when paging (to
// the next one in the direction of a throw). A release inside the range and off no page boundary ends at
// once, without deceleration. Zooming scales the delegate's zoom view: its frame size is its unzoomed size
// times the zoom scale, and so is the content size. Main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class GestureRecognizer;
class PanGestureRecognizer;
class ScrollView;

// Every method has a default that does nothing (and answers no zoom view).
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  // Every change of the content offset, by a person or by code.
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  // The subview that zooming scales; none: the scroll view does not zoom.
  virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
  virtual void scrollViewDidZoom(ScrollView&) {}
  virtual void scrollViewDidEndZooming(ScrollView&, View* /*view*/, double /*scale*/) {}
};

// Dragging changes when a person's drag begins and when the finger lets go; at the end it is told before the
// content starts to decelerate, so an observer sees the offset where the finger left it.
enum class ScrollProperty { ContentOffset, ContentSize, ContentInset, Dragging };

class ScrollView : public View {
 public:
  static constexpr double kDecelerationTime = 0.3;  // seconds

  explicit ScrollView(Rect frame = {});
  ~ScrollView() override;

  // --- Content.
  Point contentOffset() const { return bounds().origin; }
  // Reaches the offset at once (animated or not, as every animated change does here) and tells the delegate
  // and the observers.
  virtual void setContentOffset(Point offset, bool animated = false);
  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);
  const EdgeInsets& contentInset() const { return contentInset_; }
  void setContentInset(const EdgeInsets& insets);
  const EdgeInsets& scrollIndicatorInsets() const { return indicatorInsets_; }
  void setScrollIndicatorInsets(const EdgeInsets& insets) { indicatorInsets_ = insets; }
  // The offsets the content rests between: from (−left inset, −top inset) to the content's far edge plus the
  // far inset at the bounds' far edge (never less than the near end).
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;
  // Scrolls as little as makes `rect` (content coordinates) visible, within the offset range.
  void scrollRectToVisible(const Rect& rect, bool animated);

  // --- Behaviour.
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool always) { alwaysBounceVertical_ = always; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool always) { alwaysBounceHorizontal_ = always; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }

  // --- A person's drag.
  bool isTracking() const { return dragging_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  // The recognizer the drag helpers act through; the scroll view is its first target. Others may add theirs.
  const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }

  // --- Zoom.
  double zoomScale() const { return zoomScale_; }
  // Clamped to the limits; nothing happens without a zoom view.
  void setZoomScale(double scale, bool animated = false);
  double minimumZoomScale() const { return minimumZoomScale_; }
  void setMinimumZoomScale(double scale) { minimumZoomScale_ = scale; }
  double maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(double scale) { maximumZoomScale_ = scale; }
  // Zooms so that `rect` (in the zoom view's unzoomed coordinates) fills the bounds as far as the limits let
  // it, and centres it as far as the offset range lets it.
  void zoomToRect(const Rect& rect, bool animated);
  // A pinch ending at `scale` (clamped): zooms and tells the delegate of the end.
  void pinch(double scale);

  // --- Delegate, not kept alive.
  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ScrollViewDelegate>& delegate) { delegate_ = delegate; }

  // --- Objects the app's categories keep with a scroll view (their associated objects): held until replaced
  // or until the scroll view goes. Null for a key that holds nothing.
  std::shared_ptr<void> associatedObject(std::string_view key) const;
  void setAssociatedObject(std::string_view key, std::shared_ptr<void> object);

  // --- Observing changes (the key-value observation of "contentOffset", "contentSize", "contentInset",
  // "dragging"): the callback runs after every change, after the delegate's did-scroll. The observation lasts
  // as long as the handle; a callback may end its own or another observation.
  class Observation {
   public:
    Observation() = default;
    Observation(Observation&&) noexcept = default;
    Observation& operator=(Observation&& other) noexcept;
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    ~Observation() { reset(); }
    void reset();
    bool isActive() const;

   private:
    friend class ScrollView;
    struct Entry {
      ScrollProperty property;
      std::function<void(ScrollView&)> callback;
      bool active = true;
    };
    explicit Observation(const std::shared_ptr<Entry>& entry) : entry_(entry) {}
    std::weak_ptr<Entry> entry_;
  };
  [[nodiscard]] Observation observe(ScrollProperty property, std::function<void(ScrollView&)> callback);

 protected:
  // After every offset change, before the delegate hears of it.
  virtual void contentOffsetDidChange() {}

 private:
  void handlePan(GestureRecognizer& recognizer);
  void endDrag(Point velocity);
  Point restingOffset(Point from, Point velocity) const;
  void decelerationStep(int step);
  void stopDecelerating();
  void notify(ScrollProperty property);
  bool movesHorizontally() const;
  bool movesVertically() const;
  std::shared_ptr<View> zoomView();
  void applyZoom(double scale);

  Size contentSize_;
  EdgeInsets contentInset_;
  EdgeInsets indicatorInsets_;
  bool scrollEnabled_ = true;
  bool pagingEnabled_ = false;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool showsHorizontal_ = true;
  bool showsVertical_ = true;
  bool scrollsToTop_ = true;

  std::shared_ptr<PanGestureRecognizer> pan_;
  bool dragging_ = false;
  bool decelerating_ = false;
  Point dragStartOffset_;
  Point decelerationTarget_;
  unsigned deceleration_ = 0;  // bumped when a deceleration ends, so its remaining steps do nothing

  double zoomScale_ = 1;
  double minimumZoomScale_ = 1;
  double maximumZoomScale_ = 1;

  std::weak_ptr<ScrollViewDelegate> delegate_;
  std::vector<std::shared_ptr<Observation::Entry>> observers_;
  std::map<std::string, std::shared_ptr<void>, std::less<>> associated_;
};

}  // namespace ui
