/*
 * Implements the gates that the fake server's route handlers pass through before answering, and
 * helpers that settle the test process and read back the requests the backend recorded. A handler
 * calls enter, which blocks while the test holds its page or key and raises a waiting count that
 * waitForHeld watches. release clears the hold and wakes both sides through the one condition
 * variable. The lock that enter returns stays with the handler until its reply is built, so the
 * served data and the failing flag are read under it. The settle helpers alternate clock advances
 * and idle runs around a wait for zero transfers in flight.
 */
#include "merchants/PagingGate.h"

#include <gtest/gtest.h>

#include "platform/net/HttpClient.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"
#include "views/CustomFilterBar.h"

using namespace std::chrono_literals;

namespace velmo_test {

std::unique_lock<std::mutex> PagingGate::enter(long page, int list) {
  std::unique_lock locked(mutex_);
  // A hold matches only the same list, and then either the exact page or kEveryPage; after
  // hold(2), a request for page 1 passes straight through while page 2 waits.
  const auto held = [&] { return holding_ && heldList_ == list && (heldPage_ == kEveryPage || heldPage_ == page); };
  if (held()) {
    ++waiting_;
    // Notifies before waiting so that a test blocked in waitForHeld sees the raised count; both
    // sides share changed_.
    changed_.notify_all();
    // The predicate is checked again after each wake, so a release followed by a new hold on the
    // same page before this thread runs keeps it waiting; after 20 s it goes on either way.
    changed_.wait_for(locked, 20s, [&] { return !held(); });
    --waiting_;
  }
  return locked;
}

void PagingGate::hold(long page, int list) {
  std::lock_guard locked(mutex_);
  holding_ = true;
  heldList_ = list;
  heldPage_ = page;
}

void PagingGate::release() {
  {
    std::lock_guard locked(mutex_);
    holding_ = false;
  }
  changed_.notify_all();
}

bool PagingGate::waitForHeld(int count) {
  std::unique_lock locked(mutex_);
  return changed_.wait_for(locked, 20s, [&] { return waiting_ >= count; });
}

void PagingGate::fail(bool failing) {
  std::lock_guard locked(mutex_);
  failing_ = failing;
}

std::unique_lock<std::mutex> ReplyGate::enter(const std::string& key) {
  std::unique_lock locked(mutex_);
  // An empty gate never matches, since held_ is then nullopt and compares unequal to any key.
  if (held_ == key) {
    ++waiting_;
    changed_.notify_all();
    changed_.wait_for(locked, 20s, [&] { return held_ != key; });
    --waiting_;
  }
  return locked;
}

void ReplyGate::hold(std::string key) {
  std::lock_guard locked(mutex_);
  held_ = std::move(key);
}

void ReplyGate::release() {
  {
    std::lock_guard locked(mutex_);
    held_.reset();
  }
  changed_.notify_all();
}

bool ReplyGate::waitForHeld(int count) {
  std::unique_lock locked(mutex_);
  return changed_.wait_for(locked, 20s, [&] { return waiting_ >= count; });
}

void ReplyGate::fail(bool failing) {
  std::lock_guard locked(mutex_);
  failing_ = failing;
}

void settleRequests(TestProcess& app, platform::Duration after) {
  app.runUntilIdle();
  app.advance(1s);
  app.runUntilIdle();
  // ASSERT_TRUE returns only from this helper on failure, so the caller goes on with its own
  // checks.
  ASSERT_TRUE(app.runUntil([] { return platform::net::HttpClient::transfersInFlight() == 0; }));
  app.runUntilIdle();
  app.advance(after);
  app.runUntilIdle();
}

void settlePages(TestProcess& app) {
  app.advance(1s);
  app.runUntilIdle();
  ASSERT_TRUE(app.runUntil([] { return platform::net::HttpClient::transfersInFlight() == 0; }));
  app.runUntilIdle();
  app.advance(1s);
}

std::vector<std::string> pagesAsked(const FakeBackend& backend, std::string_view path, bool form) {
  std::vector<std::string> pages;
  for (const auto& request : backend.requestsTo(path)) {
    const auto field = [&](std::string_view name) {
      // A missing field reads as "-", so a request without paging shows as "-/-".
      return (form ? request.formValue(name) : request.queryValue(name)).value_or("-");
    };
    pages.push_back(field("pageindex") + "/" + field("pagesize"));
  }
  return pages;
}

std::vector<std::string> formFieldsAsked(const FakeBackend& backend, std::string_view path,
                                         std::initializer_list<const char*> fields) {
  std::vector<std::string> requests;
  for (const auto& request : backend.requestsTo(path)) {
    std::string line;
    for (const char* field : fields) {
      if (!line.empty()) line += " ";
      const auto value = request.formValue(field);
      // A sent but empty value shows as '' so it can be told apart from one not sent.
      line += !value ? "-" : value->empty() ? "''" : *value;
    }
    requests.push_back(line);
  }
  return requests;
}

void tapFilterBar(TestProcess& app, CustomFilterBar& bar, long index) {
  auto button = bar.viewWithTag(CustomFilterBar::kFirstButtonTag + index);
  ASSERT_TRUE(button);
  EXPECT_ACTS(ui::tap(*button));
  app.advance(1s);
  app.runUntilIdle();
}

std::string filterBarTitle(CustomFilterBar& bar, long index) {
  // A tag with no view, or a view that is not a label, gives "(none)".
  auto label = std::dynamic_pointer_cast<ui::Label>(bar.viewWithTag(CustomFilterBar::kFirstLabelTag + index));
  return label ? label->text() : "(none)";
}

}  // namespace velmo_test
