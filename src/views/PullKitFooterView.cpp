/*
 * Places the footer under the content by watching the scroll view's content size, and turns it to
 * Refreshing when a drag carries the offset more than half the footer's height past the point
 * where pulling up begins. The geometry helpers derive that point from the content size, the frame
 * height and the insets the base view remembered. The shared part of a state change runs first
 * through PullKitBaseView::setState, and the status text is set again after every change. A return
 * from Refreshing to Normal animates the bottom inset back and may set the offset again.
 */
#include "views/PullKitFooterView.h"

#include <algorithm>

#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"
#include "views/ScrollViewExtension.h"
#include "views/ViewExtension.h"

namespace {

// The footer pulls when the list is dragged this far beyond where pulling begins.
constexpr double kTriggerShare = 0.5;

}  // namespace

std::shared_ptr<PullKitFooterView> PullKitFooterView::footer() { return std::make_shared<PullKitFooterView>(); }

PullKitFooterView::PullKitFooterView(ui::Rect frame) : PullKitBaseView(frame) {
  auto status = statusLabel();
  status->setTextAlignment(ui::TextAlignment::Left);
  status->setTextColor(ui::Color::grayColor());
  showNormalLook(PullKitViewType::Footer);
  // A new view has isHitTheEnd false, so this shows kLoadingText.
  showStatusText();
}

void PullKitFooterView::layoutParts() {
  PullKitBaseView::layoutParts();
  auto spinner = activityView();
  // The spinner sits 20 points left of the centre and the label starts 8 points right of it; with
  // height 70 the 30-point label gets y (70 − 30) / 2 = 20.
  spinner->setCenter({bounds().width() / 2 - 20, spinner->center().y});
  const double height = bounds().height();
  statusLabel()->setFrame({spinner->frame().maxX() + 8, (height - 30) / 2, 100, 30});
}

void PullKitFooterView::didAttach(ui::ScrollView& scrollView) {
  // Each later content-size change moves the footer below the new content, unless observesChanges
  // says the view ignores changes now.
  sizeObservation_ = scrollView.observe(ui::ScrollProperty::ContentSize, [this](ui::ScrollView&) {
    if (observesChanges()) adjustFrameWithContentSize();
  });
  // Placed at once, without waiting for the first size change.
  adjustFrameWithContentSize();
}

// --- Geometry -----------------------------------------------------------------------------------------------------

long PullKitFooterView::totalDataCountInScrollView() const {
  auto scroll = scrollView();
  long total = 0;
  if (auto table = std::dynamic_pointer_cast<ui::TableView>(scroll)) {
    // Rows of every section are summed, e.g. sections of 3 and 5 rows give 8.
    for (long s = 0, sections = table->numberOfSections(); s < sections; ++s) total += table->numberOfRowsInSection(s);
  } else if (auto collection = std::dynamic_pointer_cast<ui::CollectionView>(scroll)) {
    for (long s = 0, sections = collection->numberOfSections(); s < sections; ++s) {
      total += collection->numberOfItemsInSection(s);
    }
  }
  return total;
}

double PullKitFooterView::heightForContentBreakView() const {
  auto scroll = scrollView();
  if (!scroll) return 0;
  const ui::EdgeInsets& inset = scrollViewOriginalInset();
  // Example: content 1000, frame 600, insets top 64 and bottom 0 give a visible height of 536 and
  // a result of 464.
  return scroll->contentSize().height - (scroll->frame().height() - inset.bottom - inset.top);
}

double PullKitFooterView::happenOffsetY() const {
  const double beyond = heightForContentBreakView();
  // With the numbers above this is 464 − 64 = 400; content shorter than the visible area gives
  // −top, e.g. −64, the resting offset.
  return (beyond > 0 ? beyond : 0) - scrollViewOriginalInset().top;
}

void PullKitFooterView::adjustFrameWithContentSize() {
  auto scroll = scrollView();
  if (!scroll) return;
  const ui::EdgeInsets& inset = scrollViewOriginalInset();
  const double visibleHeight = scroll->frame().height() - inset.top - inset.bottom;
  // Example: content 300 and visible height 536 put the footer at y 536, the bottom of the visible
  // area.
  view_extension::setY(*this, std::max(scroll->contentSize().height, visibleHeight));
}

// --- States -------------------------------------------------------------------------------------------------------

void PullKitFooterView::setIsHitTheEnd(bool hit) {
  PullKitBaseView::setIsHitTheEnd(hit);
  showStatusText();
}

void PullKitFooterView::showStatusText() { statusLabel()->setText(isHitTheEnd() ? kEndText : kLoadingText); }

void PullKitFooterView::adjustStateWithContentOffset() {
  auto scroll = scrollView();
  if (!scroll) return;
  const double offset = scroll->contentOffset().y;
  const double happen = happenOffsetY();
  // Offsets at or above the start of pulling never change the state.
  if (offset <= happen) return;
  // With happenOffsetY 400 a drag must pass 435 while the footer is Normal; a release changes
  // nothing.
  if (scroll->isDragging() && state_ == PullKitState::Normal && offset > happen + kHeight * kTriggerShare) {
    setState(PullKitState::Refreshing);
  }
}

void PullKitFooterView::setState(PullKitState state) {
  // Repeated offset events asking for the same state do nothing.
  if (state == state_) return;
  // Holds a strong reference to the footer for the rest of the change.
  auto keep = weak_from_this().lock();
  const PullKitState old = state_;
  PullKitBaseView::setState(state, PullKitViewType::Footer);
  showStatusText();
  auto scroll = scrollView();
  if (state == PullKitState::Refreshing) {
    // The count at the start of the load is what the return to Normal compares against.
    lastRefreshCount_ = totalDataCountInScrollView();
  } else if (state == PullKitState::Normal && old == PullKitState::Refreshing && scroll) {
    // The bottom inset is captured now and restored over kSlowAnimation.
    animate(kSlowAnimation, [scroll, bottom = scrollViewOriginalInset().bottom] {
      scroll_view_extension::setContentInsetBottom(*scroll, bottom);
    });
    // New rows came in: the offset is set again so that everything watching it sees the longer list.
    if (heightForContentBreakView() > 0 && totalDataCountInScrollView() != lastRefreshCount_) {
      scroll->setContentOffset(scroll->contentOffset());
    }
  }
}
