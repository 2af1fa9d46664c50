/*
 * Ties a header and a footer to a scroll view through one Attachment, kept as the scroll view's
 * associated object under one key and holding only weak pointers, so the scroll view's subviews
 * are what keep the two views alive. The add functions reuse an existing view or make one, add it
 * as a subview and record it; the remove functions take it out and clear the pointer. Marking a
 * list as ended registers the scroll view, once, for two notifications: a header state change
 * clears the end and sets the footer back to Normal, and the footer-end notice ends refreshing
 * kFooterEndDelay seconds later.
 */
#include "views/ScrollViewPullKit.h"

#include <chrono>

#include "platform/runtime/Dispatch.h"
#include "platform/runtime/NotificationCenter.h"

namespace pull_kit {
namespace {

constexpr const char* kAttachmentKey = "PullKit";

// What the scroll view keeps for its pull-to-refresh views: pointers to them, and its registrations for the
// two notifications, which end with the scroll view.
struct Attachment {
  std::weak_ptr<PullKitHeaderView> header;
  std::weak_ptr<PullKitFooterView> footer;
  platform::ObserverToken headerStateObserver;
  platform::ObserverToken footerEndObserver;
};

Attachment* findAttachment(const ui::ScrollView& scrollView) {
  // Null when nothing has been attached under this key.
  return static_cast<Attachment*>(scrollView.associatedObject(kAttachmentKey).get());
}

Attachment& attachment(ui::ScrollView& scrollView) {
  if (Attachment* found = findAttachment(scrollView)) return *found;
  // Made once per scroll view, which holds it through the associated object.
  auto made = std::make_shared<Attachment>();
  scrollView.setAssociatedObject(kAttachmentKey, made);
  return *made;
}

std::shared_ptr<ui::ScrollView> shared(ui::ScrollView& scrollView) {
  // The scroll view must already be owned by a shared_ptr for shared_from_this to work.
  return std::static_pointer_cast<ui::ScrollView>(scrollView.shared_from_this());
}

// Runs `operation` on the scroll view while it lives.
std::function<void(const platform::Notification&)> onScrollView(ui::ScrollView& scrollView,
                                                                void (*operation)(ui::ScrollView&)) {
  // Weak, so the notification registration does not keep the scroll view alive.
  std::weak_ptr<ui::ScrollView> weak = shared(scrollView);
  return [weak, operation](const platform::Notification&) {
    if (auto scroll = weak.lock()) operation(*scroll);
  };
}

}  // namespace

void setHeader(ui::ScrollView& scrollView, const std::shared_ptr<PullKitHeaderView>& header) {
  attachment(scrollView).header = header;
}

std::shared_ptr<PullKitHeaderView> header(const ui::ScrollView& scrollView) {
  const Attachment* found = findAttachment(scrollView);
  return found ? found->header.lock() : nullptr;
}

void setFooter(ui::ScrollView& scrollView, const std::shared_ptr<PullKitFooterView>& footer) {
  attachment(scrollView).footer = footer;
}

std::shared_ptr<PullKitFooterView> footer(const ui::ScrollView& scrollView) {
  const Attachment* found = findAttachment(scrollView);
  return found ? found->footer.lock() : nullptr;
}

// --- The end of the list ------------------------------------------------------------------------------------------

bool isReachedTheEnd(const ui::ScrollView& scrollView) {
  auto f = footer(scrollView);
  return f && f->isHitTheEnd();
}

void setReachedTheEnd(ui::ScrollView& scrollView, bool reachedTheEnd) {
  auto f = footer(scrollView);
  // Without a footer nothing is recorded and no observer is registered.
  if (!f) return;
  if (reachedTheEnd) {
    // Registered once however often a screen says the list has ended, so one post ends a list once.
    Attachment& a = attachment(scrollView);
    auto& center = platform::NotificationCenter::defaultCenter();
    if (!a.headerStateObserver.isActive()) {
      a.headerStateObserver = center.addObserver(kHeaderStateNotification, onScrollView(scrollView, &setTheEnd));
    }
    if (!a.footerEndObserver.isActive()) {
      a.footerEndObserver = center.addObserver(kFooterEndNotification, onScrollView(scrollView, &endTheFooter));
    }
  }
  f->setIsHitTheEnd(reachedTheEnd);
}

void setTheEnd(ui::ScrollView& scrollView) {
  auto f = footer(scrollView);
  if (!f) return;
  // The flag is cleared before the state change, so the footer shows the loading text afterwards.
  f->setIsHitTheEnd(false);
  f->setState(PullKitState::Normal);
}

void endTheFooter(ui::ScrollView& scrollView) {
  std::weak_ptr<ui::ScrollView> weak = shared(scrollView);
  // The delay in seconds is converted to the dispatch queue's duration type.
  auto delay = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(kFooterEndDelay));
  platform::dispatch::main().asyncAfter(delay, [weak] {
    // The scroll view may be gone by the time the delay ends; then nothing happens.
    if (auto scroll = weak.lock()) endRefreshing(*scroll);
  });
}

// --- Header -------------------------------------------------------------------------------------------------------

namespace detail {

std::shared_ptr<PullKitHeaderView> headerAddedTo(ui::ScrollView& scrollView) {
  // A second add keeps the existing header; the caller only replaces its callback.
  if (auto existing = header(scrollView)) return existing;
  auto made = PullKitHeaderView::header();
  scrollView.addSubview(made);
  setHeader(scrollView, made);
  return made;
}

std::shared_ptr<PullKitFooterView> footerAddedTo(ui::ScrollView& scrollView) {
  if (auto existing = footer(scrollView)) return existing;
  auto made = PullKitFooterView::footer();
  scrollView.addSubview(made);
  setFooter(scrollView, made);
  return made;
}

}  // namespace detail

void addHeaderWithCallback(ui::ScrollView& scrollView, std::function<void()> callback) {
  detail::headerAddedTo(scrollView)->setBeginRefreshingCallback(std::move(callback));
}

void removeHeader(ui::ScrollView& scrollView) {
  if (auto h = header(scrollView)) h->removeFromSuperview();
  // The pointer is cleared even when no header was attached.
  setHeader(scrollView, nullptr);
}

void headerBeginRefreshing(ui::ScrollView& scrollView) {
  auto h = header(scrollView);
  if (!h) return;
  // A header refresh first clears the end of the list, so the footer again loads on a pull.
  setReachedTheEnd(scrollView, false);
  h->beginRefreshing();
}

void headerEndRefreshing(ui::ScrollView& scrollView) {
  if (auto h = header(scrollView)) h->endRefreshing();
}

void setHeaderHidden(ui::ScrollView& scrollView, bool hidden) {
  if (auto h = header(scrollView)) h->setHidden(hidden);
}

bool isHeaderHidden(const ui::ScrollView& scrollView) {
  auto h = header(scrollView);
  return h && h->isHidden();
}

// --- Footer -------------------------------------------------------------------------------------------------------

void addFooterWithCallback(ui::ScrollView& scrollView, std::function<void()> callback) {
  detail::footerAddedTo(scrollView)->setBeginRefreshingCallback(std::move(callback));
}

void removeFooter(ui::ScrollView& scrollView) {
  if (auto f = footer(scrollView)) f->removeFromSuperview();
  setFooter(scrollView, nullptr);
}

void footerBeginRefreshing(ui::ScrollView& scrollView) {
  if (auto f = footer(scrollView)) f->beginRefreshing();
}

void footerEndRefreshing(ui::ScrollView& scrollView) {
  if (auto f = footer(scrollView)) f->endRefreshing();
}

void setFooterHidden(ui::ScrollView& scrollView, bool hidden) {
  if (auto f = footer(scrollView)) f->setHidden(hidden);
}

bool isFooterHidden(const ui::ScrollView& scrollView) {
  auto f = footer(scrollView);
  return f && f->isHidden();
}

void endRefreshing(ui::ScrollView& scrollView) {
  // Only a view that is Refreshing is ended, so an idle view gets no delayed change back to
  // Normal.
  if (auto f = footer(scrollView); f && f->isRefreshing()) f->endRefreshing();
  if (auto h = header(scrollView); h && h->isRefreshing()) h->endRefreshing();
}

}  // namespace pull_kit
