// Pull-to-refresh for any scroll view (in practice the app's tables): a pull-down header that reloads the list
// and a pull-up footer that loads the next page. A screen adds them with its target and action (or a block),
// may begin a reload by code, ends the refresh when its request has answered, and hides the footer once every
// page is there. The scroll view points to its header and footer without keeping them (its subviews do); an
// operation for a header or footer the scroll view does not have does nothing. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/ScrollView.h"
#include "views/PullKitFooterView.h"
#include "views/PullKitHeaderView.h"

namespace pull_kit {

// Posted (object none) on every state change of a header: lists at their end leave that state.
inline constexpr const char* kHeaderStateNotification = "PullKitFooterViewKey";
// Posted (object none) when a footer at the end of its list begins refreshing: it ends by itself.
inline constexpr const char* kFooterEndNotification = "PullKitFooterView";
// Seconds from kFooterEndNotification to the end of the refreshing.
inline constexpr double kFooterEndDelay = 0.5;

namespace detail {
// The scroll view's header or footer, made and added first when it has none.
std::shared_ptr<PullKitHeaderView> headerAddedTo(ui::ScrollView& scrollView);
std::shared_ptr<PullKitFooterView> footerAddedTo(ui::ScrollView& scrollView);
}  // namespace detail

void setHeader(ui::ScrollView& scrollView, const std::shared_ptr<PullKitHeaderView>& header);
std::shared_ptr<PullKitHeaderView> header(const ui::ScrollView& scrollView);
void setFooter(ui::ScrollView& scrollView, const std::shared_ptr<PullKitFooterView>& footer);
std::shared_ptr<PullKitFooterView> footer(const ui::ScrollView& scrollView);

// The end-of-list state, kept in the footer. Reaching the end makes the scroll view listen for the two
// notifications above (once, for as long as the scroll view lives).
bool isReachedTheEnd(const ui::ScrollView& scrollView);
void setReachedTheEnd(ui::ScrollView& scrollView, bool reachedTheEnd);
// Leaves the end-of-list state: the footer is back to normal.
void setTheEnd(ui::ScrollView& scrollView);
// Ends the refreshing kFooterEndDelay later.
void endTheFooter(ui::ScrollView& scrollView);

// Adds a header when there is none (and keeps the one there is), then sets its block or target and action.
void addHeaderWithCallback(ui::ScrollView& scrollView, std::function<void()> callback);
template <class T, class Action>
void addHeaderWithTarget(ui::ScrollView& scrollView, const std::shared_ptr<T>& target, Action action) {
  detail::headerAddedTo(scrollView)->setBeginRefreshingTarget(target, action);
}
void removeHeader(ui::ScrollView& scrollView);
// Leaves the end-of-list state and begins the header's refreshing.
void headerBeginRefreshing(ui::ScrollView& scrollView);
void headerEndRefreshing(ui::ScrollView& scrollView);
void setHeaderHidden(ui::ScrollView& scrollView, bool hidden);
bool isHeaderHidden(const ui::ScrollView& scrollView);

void addFooterWithCallback(ui::ScrollView& scrollView, std::function<void()> callback);
template <class T, class Action>
void addFooterWithTarget(ui::ScrollView& scrollView, const std::shared_ptr<T>& target, Action action) {
  detail::footerAddedTo(scrollView)->setBeginRefreshingTarget(target, action);
}
void removeFooter(ui::ScrollView& scrollView);
// The end-of-list state stays as it is.
void footerBeginRefreshing(ui::ScrollView& scrollView);
void footerEndRefreshing(ui::ScrollView& scrollView);
// A hidden footer ignores scrolling: screens hide it to stop paging once everything is loaded.
void setFooterHidden(ui::ScrollView& scrollView, bool hidden);
bool isFooterHidden(const ui::ScrollView& scrollView);

// Ends the footer's refreshing and then the header's, each only while it is refreshing.
void endRefreshing(ui::ScrollView& scrollView);

}  // namespace pull_kit
