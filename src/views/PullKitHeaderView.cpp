/*
 * Keeps the header kHeight above the content and follows the offset: while dragged it flips
 * between Normal and Pulling at kHeight past the top edge, and a release while Pulling starts
 * Refreshing. Refreshing widens the top inset by kHeight so the header stays in view; the return
 * from Refreshing to Normal narrows it again, stores the current time as the last-update date and
 * springs the offset back. The date lives in the user defaults under one key, read when the date
 * label is first made and written by each setLastUpdateTime; updateTimeLabel formats it against
 * today.
 */
#include "views/PullKitHeaderView.h"

#include <numbers>
#include <string>

#include "platform/defaults/UserDefaults.h"
#include "platform/intl/DateFormatter.h"
#include "platform/runtime/NotificationCenter.h"
#include "views/ScrollViewExtension.h"
#include "views/ScrollViewPullKit.h"
#include "views/ViewExtension.h"

std::shared_ptr<PullKitHeaderView> PullKitHeaderView::header() { return std::make_shared<PullKitHeaderView>(); }

PullKitHeaderView::PullKitHeaderView(ui::Rect frame) : PullKitBaseView(frame) {
  statusLabel()->setHidden(true);
  showNormalLook(PullKitViewType::Header);
}

// At y −kHeight the strip ends exactly at the content's top edge.
void PullKitHeaderView::didAttach(ui::ScrollView&) { view_extension::setY(*this, -kHeight); }

void PullKitHeaderView::layoutParts() {
  const double width = bounds().width();
  const double height = bounds().height();
  // The header shows the date instead of a status text.
  auto status = statusLabel();
  // With height 70 the status frame is y 20, 42 high, and the date label below is y 38, 38 high.
  status->setFrame({0, 20, width, height * 0.6});
  status->setHidden(true);
  lastUpdateTimeLabel()->setFrame({0, height * 0.6 - 4, width, height * 0.6 - 4});
  PullKitBaseView::layoutParts();
}

// --- The last refresh date ------------------------------------------------------------------------------------

std::shared_ptr<ui::Label> PullKitHeaderView::lastUpdateTimeLabel() {
  // The weak pointer stays valid while the label is one of the view's subviews.
  if (auto label = lastUpdateTimeLabel_.lock()) return label;
  // Made with the current bounds, so at the header's height it gets the same frame as layoutParts
  // gives it.
  auto label = std::make_shared<ui::Label>(
      ui::Rect(0, bounds().height() * 0.6 - 4, bounds().width(), bounds().height() * 0.6 - 4));
  label->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
  label->setFont(ui::Font::boldSystemFont(12));
  label->setTextColor(ui::Color::grayColor());
  label->setBackgroundColor(ui::Color::clearColor());
  label->setTextAlignment(ui::TextAlignment::Center);
  addSubview(label);
  // Recorded before setLastUpdateTime below, whose updateTimeLabel calls back into this method;
  // that inner call then returns this label instead of making a second one.
  lastUpdateTimeLabel_ = label;
  // Every header of the app shows the same date: the one the last refresh of any list stored.
  std::optional<platform::WallTime> stored;
  // A missing key leaves the date empty.
  if (auto value = platform::UserDefaults::standard().objectForKey(kLastUpdateTimeKey)) stored = value->asDate();
  setLastUpdateTime(stored);
  return label;
}

void PullKitHeaderView::setLastUpdateTime(std::optional<platform::WallTime> date) {
  lastUpdateTime_ = date;
  auto& defaults = platform::UserDefaults::standard();
  if (date) {
    defaults.setObject(platform::PlistValue::date(*date), kLastUpdateTimeKey);
  } else {
    defaults.removeObjectForKey(kLastUpdateTimeKey);
  }
  // Synchronised at once, so the stored date does not wait for a later save.
  defaults.synchronize();
  updateTimeLabel();
}

void PullKitHeaderView::updateTimeLabel() {
  // Without a date the label keeps whatever text it had.
  if (!lastUpdateTime_) return;
  const platform::WallTime date = *lastUpdateTime_;
  const platform::WallTime now = platform::currentWallTime();
  // Days and years of the device's calendar and time zone.
  const platform::intl::DateFormatter day("yyyy-MM-dd");
  const platform::intl::DateFormatter year("yyyy");
  std::string pattern = "yyyy-MM-dd HH:mm";
  // Formatted strings compare calendar days, so 23:50 yesterday and 00:10 today count as different
  // days.
  if (day.stringFromDate(date) == day.stringFromDate(now)) {
    pattern = "今天 HH:mm";
  } else if (year.stringFromDate(date) == year.stringFromDate(now)) {
    pattern = "MM-dd HH:mm";
  }
  const std::string shown = platform::intl::DateFormatter(pattern).stringFromDate(date);
  lastUpdateTimeLabel()->setText("最近更新：" + shown);
}

// --- States ---------------------------------------------------------------------------------------------------

void PullKitHeaderView::adjustStateWithContentOffset() {
  auto scroll = scrollView();
  if (!scroll) return;
  const double edge = -scrollViewOriginalInset().top;
  const double offset = scroll->contentOffset().y;
  // With a top inset of 64 the edge is −64 and pulling begins below −134; offsets at or below the
  // edge (numerically above) leave the state alone.
  if (offset >= edge) return;
  const double pullingEdge = edge - kHeight;
  if (scroll->isDragging()) {
    if (state_ == PullKitState::Normal && offset < pullingEdge) {
      setState(PullKitState::Pulling);
    } else if (state_ == PullKitState::Pulling && offset >= pullingEdge) {
      setState(PullKitState::Normal);
    }
  } else if (state_ == PullKitState::Pulling) {
    setState(PullKitState::Refreshing);
  }
}

void PullKitHeaderView::setState(PullKitState state) {
  // Posted before the early return, so a call repeating the current state posts too.
  platform::NotificationCenter::defaultCenter().post(pull_kit::kHeaderStateNotification);
  if (state == state_) return;
  auto keep = weak_from_this().lock();
  const PullKitState old = state_;
  PullKitBaseView::setState(state, PullKitViewType::Header);
  auto scroll = scrollView();
  auto arrow = arrowImage();
  switch (state) {
    case PullKitState::Pulling:
      // Half a turn, pointing the arrow the other way.
      animate(kFastAnimation, [arrow] { arrow->setRotation(std::numbers::pi); });
      break;
    case PullKitState::Refreshing:
      if (!scroll) break;
      // With a top inset of 64 the inset becomes 134 and the offset −134, so the whole header
      // shows above the content.
      animate(kFastAnimation, [scroll, top = scrollViewOriginalInset().top] {
        scroll_view_extension::setContentInsetTop(*scroll, top + kHeight);
        scroll_view_extension::setContentOffsetY(*scroll, -(top + kHeight));
      });
      break;
    case PullKitState::Normal:
      if (old == PullKitState::Refreshing) {
        // Reset without animation, since the header slides away with the inset.
        arrow->setRotation(0);
        // Only a refresh that ends stores a new date; a pull let go early does not.
        setLastUpdateTime(platform::currentWallTime());
        if (!scroll) break;
        animate(kSlowAnimation, [scroll, top = scrollViewOriginalInset().top] {
          scroll_view_extension::setContentInsetTop(*scroll, top);
          // The header springs back with the inset: an offset left above the content's new top edge comes
          // down to it, unless a person holds the list.
          if (!scroll->isDragging() && scroll->contentOffset().y < -top) {
            scroll_view_extension::setContentOffsetY(*scroll, -top);
          }
        });
      } else {
        // A pull let go before refreshing turns the arrow back over kFastAnimation.
        animate(kFastAnimation, [arrow] { arrow->setRotation(0); });
      }
      break;
    case PullKitState::WillRefreshing:
      break;
  }
}
