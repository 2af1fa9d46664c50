/*
 * A refresh band that works once it is added as a subview of a scroll view: it watches the scroll
 * view's offset and dragging and lets adjustStateWithContentOffset pick a state. setState then
 * changes the arrow and spinner and notifies the owner. The arrow, spinner and status label are
 * made lazily and reached through weak pointers, while the view owns them as subviews. A refresh
 * begun off screen is parked as WillRefreshing and completed by the first layout or drawing inside
 * a window.
 */
#include "views/PullKitBaseView.h"

#include <chrono>

#include "platform/bundle/Bundle.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"
#include "views/ScrollViewPullKit.h"

namespace {

platform::Duration seconds(double s) {
  return std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(s));
}

}  // namespace

// Only the origin and width of `frame` are used; the height is always kHeight.
PullKitBaseView::PullKitBaseView(ui::Rect frame) : View({frame.origin, {frame.width(), kHeight}}) {
  setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
  setBackgroundColor(ui::Color::clearColor());
}

PullKitBaseView::~PullKitBaseView() = default;

std::shared_ptr<ui::Label> PullKitBaseView::statusLabel() {
  // Reused while it is still alive; once it is gone, a new label is made and added.
  if (auto label = statusLabel_.lock()) return label;
  auto label = std::make_shared<ui::Label>();
  label->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
  label->setFont(ui::Font::boldSystemFont(13));
  label->setTextColor(ui::Color::rgba(0, 0, 0, 1));
  label->setBackgroundColor(ui::Color::clearColor());
  label->setTextAlignment(ui::TextAlignment::Center);
  addSubview(label);
  statusLabel_ = label;
  return label;
}

std::shared_ptr<PullKitArrowView> PullKitBaseView::arrowImage() {
  if (auto arrow = arrowImage_.lock()) return arrow;
  ui::ImagePtr picture;
  if (auto bundle = platform::Bundle::main().bundleNamed("PullKit.bundle")) {
    picture = ui::Image::named("arrow.png", *bundle);
  }
  auto arrow = std::make_shared<PullKitArrowView>(picture);
  arrow->setAutoresizingMask(ui::AutoresizingMask::FlexibleLeftMargin | ui::AutoresizingMask::FlexibleRightMargin);
  addSubview(arrow);
  arrowImage_ = arrow;
  setNeedsLayout();
  return arrow;
}

std::shared_ptr<ui::ActivityIndicator> PullKitBaseView::activityView() {
  if (auto spinner = activityView_.lock()) return spinner;
  auto spinner = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::Gray);
  // Made from the arrow, creating the arrow if needed, so the spinner takes the arrow's size,
  // resizing and place.
  auto arrow = arrowImage();
  spinner->setBounds(arrow->bounds());
  spinner->setAutoresizingMask(arrow->autoresizingMask());
  spinner->setCenter(arrow->center());
  addSubview(spinner);
  activityView_ = spinner;
  setNeedsLayout();
  return spinner;
}

void PullKitBaseView::layoutSubviews() {
  layoutParts();
  firstDrawing();
}

void PullKitBaseView::layoutParts() {
  auto arrow = arrowImage();
  arrow->setCenter({bounds().width() / 2, bounds().height() / 2});
  activityView()->setCenter(arrow->center());
}

void PullKitBaseView::drawRect(ui::GraphicsContext& context, const ui::Rect& rect) {
  View::drawRect(context, rect);
  firstDrawing();
}

void PullKitBaseView::firstDrawing() {
  // Only a refresh parked by beginRefreshing is completed here; in other states, layout and
  // drawing do nothing more.
  if (state_ != PullKitState::WillRefreshing) return;
  if (!window()) {
    // Laid out off screen: the drawing is still to come, at a later layout once the list is in a window.
    setNeedsLayout();
    return;
  }
  // Holds a strong reference, when the view is shared-owned, so it stays alive through setState
  // and whatever that calls.
  auto keep = weak_from_this().lock();
  setState(PullKitState::Refreshing);
}

void PullKitBaseView::beginRefreshing() {
  if (window()) {
    setState(PullKitState::Refreshing);
    return;
  }
  state_ = PullKitState::WillRefreshing;
  // The next layout of the tree, once it is in a window, is this view's first drawing.
  setNeedsLayout();
}

void PullKitBaseView::endRefreshing() {
  auto self = std::static_pointer_cast<PullKitBaseView>(shared_from_this());
  // The capture keeps the view alive until the delayed change to Normal runs.
  platform::dispatch::main().asyncAfter(seconds(kEndDelay), [self] { self->setState(PullKitState::Normal); });
}

// --- Attaching and watching the scroll view ------------------------------------------------------------------

void PullKitBaseView::didMoveToSuperview() {
  // Dropped first, so leaving a scroll view, or moving to a plain view, stops the old callbacks.
  offsetObservation_.reset();
  draggingObservation_.reset();
  auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(superview());
  if (!scroll) return;
  // The observations end with this view, so the callbacks never outlive it.
  offsetObservation_ = scroll->observe(ui::ScrollProperty::ContentOffset, [this](ui::ScrollView&) { offsetChanged(); });
  // The end of a drag is a change of the offset's meaning (the person has let go) without a change of the
  // offset itself, so it is judged like one.
  draggingObservation_ = scroll->observe(ui::ScrollProperty::Dragging, [this](ui::ScrollView&) { offsetChanged(); });
  setFrame({frame().x(), frame().y(), scroll->frame().width(), frame().height()});
  scrollView_ = scroll;
  scrollViewOriginalInset_ = {};
  didAttach(*scroll);
}

// A hidden, nearly transparent (alpha at most 0.01) or non-interactive band ignores scrolling.
bool PullKitBaseView::observesChanges() const { return isUserInteractionEnabled() && alpha() > 0.01 && !isHidden(); }

void PullKitBaseView::offsetChanged() {
  // While refreshing, scrolling changes nothing; only endRefreshing or another setState leaves
  // that state.
  if (!observesChanges() || state_ == PullKitState::Refreshing) return;
  auto keep = weak_from_this().lock();
  adjustStateWithContentOffset();
}

// --- State changes -----------------------------------------------------------------------------------------------

void PullKitBaseView::showNormalLook(PullKitViewType type) {
  // A footer never shows the arrow at rest, and neither does a band that has hit the end.
  arrowImage()->setHidden(type == PullKitViewType::Footer || isHitTheEnd_);
  activityView()->stopAnimating();
}

void PullKitBaseView::setState(PullKitState state, PullKitViewType type) {
  auto scroll = scrollView();
  // Taken before the equality check, so every call outside refreshing records the current inset;
  // while refreshing, the inset stays the one from before it.
  if (state_ != PullKitState::Refreshing && scroll) scrollViewOriginalInset_ = scroll->contentInset();
  if (state == state_) return;
  switch (state) {
    case PullKitState::Pulling:
      arrowImage()->setHidden(isHitTheEnd_);
      break;
    case PullKitState::Refreshing: {
      if (!isHitTheEnd_) {
        activityView()->startAnimating();
        arrowImage()->setHidden(true);
      }
      // When the band has hit the end, the spinner stays off and, given a live target and an
      // action, a notification is posted in place of the delayed action.
      if (beginRefreshingTaget_.lock() && beginRefreshingAction_) {
        if (isHitTheEnd_) {
          platform::NotificationCenter::defaultCenter().post(pull_kit::kFooterEndNotification);
        } else {
          auto self = std::static_pointer_cast<PullKitBaseView>(shared_from_this());
          platform::dispatch::main().asyncAfter(seconds(kActionDelay), [self] {
            // The target is weak, so it is checked again when the delayed call runs.
            auto receiver = self->beginRefreshingTaget_.lock();
            if (receiver && self->beginRefreshingAction_) self->beginRefreshingAction_(receiver.get(), *self);
          });
        }
      }
      if (beginRefreshingCallback_) beginRefreshingCallback_();
      break;
    }
    case PullKitState::Normal:
      showNormalLook(type);
      break;
    case PullKitState::WillRefreshing:
      break;
  }
  // Stored only after the switch, so the look changes and callbacks above still see the old state.
  state_ = state;
}
