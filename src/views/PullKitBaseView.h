// What the pull-down header and the pull-up footer of a list share (see ScrollViewPullKit.h): a 70-point strip
// that lives as a subview of its scroll view and watches its offset, with an arrow, a spinner and a status
// text made on first use, the four states and the common part of a state change. The subclasses decide when
// the state changes and what else a change does. Main thread, like every view.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "views/PullKitArrowView.h"

enum class PullKitState {
  Pulling = 1,         // the header is pulled beyond its own height; releasing starts a refresh
  Normal = 2,          // idle
  Refreshing = 3,      // the screen has been asked to load
  WillRefreshing = 4,  // asked to refresh while not in a window: it starts at the view's first drawing
};

// Which of the two a state change is for; the values are the system's own (−1 header, 1 footer).
enum class PullKitViewType { Header = -1, Footer = 1 };

class PullKitBaseView : public ui::View {
 public:
  static constexpr double kHeight = 70;
  // Seconds, on the main queue.
  static constexpr double kActionDelay = 0.1;
  static constexpr double kEndDelay = 0.3;
  // Seconds of the arrow's turns and the header's inset when a refresh begins, and of the insets going back.
  static constexpr double kFastAnimation = 0.25;
  static constexpr double kSlowAnimation = 0.4;

  // Whatever height `frame` has, the view is kHeight high; in state Normal.
  explicit PullKitBaseView(ui::Rect frame = {});
  ~PullKitBaseView() override;

  // The scroll view the view was last attached to, as its subview; not kept alive.
  std::shared_ptr<ui::ScrollView> scrollView() const { return scrollView_.lock(); }
  // The scroll view's insets as the view last remembered them (zero at attaching; see setState).
  const ui::EdgeInsets& scrollViewOriginalInset() const { return scrollViewOriginalInset_; }

  // The parts, made on first use and held by the view as its subviews.
  std::shared_ptr<ui::Label> statusLabel();
  // The image "arrow.png" of the resource folder "PullKit.bundle".
  std::shared_ptr<PullKitArrowView> arrowImage();
  std::shared_ptr<ui::ActivityIndicator> activityView();

  bool isHitTheEnd() const { return isHitTheEnd_; }
  virtual void setIsHitTheEnd(bool hit) { isHitTheEnd_ = hit; }

  // Who is asked to load when refreshing begins: the action runs kActionDelay later with the receiver alive
  // then; the receiver is not kept alive. A receiver that is gone (or none) does not answer the action.
  template <class T>
  void setBeginRefreshingTarget(const std::shared_ptr<T>& target, void (T::*action)()) {
    beginRefreshingTaget_ = target;
    beginRefreshingAction_ = [action](void* receiver, PullKitBaseView&) { (static_cast<T*>(receiver)->*action)(); };
  }
  template <class T>
  void setBeginRefreshingTarget(const std::shared_ptr<T>& target, void (T::*action)(PullKitBaseView&)) {
    beginRefreshingTaget_ = target;
    beginRefreshingAction_ = [action](void* receiver, PullKitBaseView& view) {
      (static_cast<T*>(receiver)->*action)(view);
    };
  }
  std::shared_ptr<void> beginRefreshingTaget() const { return beginRefreshingTaget_.lock(); }
  // Called at once when refreshing begins, at the end of the list too.
  const std::function<void()>& beginRefreshingCallback() const { return beginRefreshingCallback_; }
  void setBeginRefreshingCallback(std::function<void()> callback) { beginRefreshingCallback_ = std::move(callback); }

  PullKitState state() const { return state_; }
  bool isRefreshing() const { return state_ == PullKitState::Refreshing; }
  virtual void setState(PullKitState state) = 0;

  // Refreshing at once when the view is in a window; otherwise WillRefreshing, which turns into Refreshing at
  // the view's first drawing: its first layout or rendering in a window (a tree is laid out when it is
  // described, drawn or acted on, or by layoutIfNeeded).
  void beginRefreshing();
  // Normal, kEndDelay later.
  void endRefreshing();

  // How the view follows the scroll view's offset (the scroll view reports whether a person drags it).
  virtual void adjustStateWithContentOffset() = 0;

  // Places the parts, then treats the layout as the view's first drawing (see beginRefreshing).
  void layoutSubviews() final;
  void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;

 protected:
  // The part of a state change both views share; the subclasses call it from setState.
  void setState(PullKitState state, PullKitViewType type);
  // Places the arrow centred and the spinner on it; the subclasses place the rest.
  virtual void layoutParts();
  // The view was attached to `scrollView` (its new superview), after the offset observation began.
  virtual void didAttach(ui::ScrollView& scrollView) = 0;
  // The look of the Normal state of a new view.
  void showNormalLook(PullKitViewType type);
  // Whether the view takes notice of its scroll view's changes now.
  bool observesChanges() const;

  PullKitState state_ = PullKitState::Normal;

 private:
  void didMoveToSuperview() final;
  void firstDrawing();
  void offsetChanged();

  std::weak_ptr<ui::ScrollView> scrollView_;
  ui::EdgeInsets scrollViewOriginalInset_;
  std::weak_ptr<ui::Label> statusLabel_;
  std::weak_ptr<PullKitArrowView> arrowImage_;
  std::weak_ptr<ui::ActivityIndicator> activityView_;
  bool isHitTheEnd_ = false;
  std::weak_ptr<void> beginRefreshingTaget_;
  std::function<void(void* receiver, PullKitBaseView& view)> beginRefreshingAction_;
  std::function<void()> beginRefreshingCallback_;
  ui::ScrollView::Observation offsetObservation_;
  ui::ScrollView::Observation draggingObservation_;
};
