// What the tests of the merchant lists share: gates in front of a fake server's routes that hold the replies to
// chosen requests until the test lets them go (so a reply can be overtaken by a later request), the switch that
// makes every reply a failure, the step that lets the lists' requests come back and land, and the filter bar's
// touches.
#pragma once

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/FakeBackend.h"
#include "support/TestProcess.h"

class CustomFilterBar;

namespace velmo_test {

class PagingGate {
 public:
  // hold's page for every page of the list.
  static constexpr long kEveryPage = 0;

  // On the server's thread: waits while the page of the list is held (20 s at most, so that a broken test
  // cannot hang the run), then answers with the gate's lock, which also guards what the test serves.
  std::unique_lock<std::mutex> enter(long page, int list = 0);
  // Whether replies fail; read with the lock that enter gave.
  bool failing() const { return failing_; }
  // The gate's lock, for the test's own served data.
  std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }

  // Holds the replies to the page of the list (kEveryPage: to all of them) until release().
  void hold(long page, int list = 0);
  // Lets every held reply go. The fixture calls it before its backend goes, whose threads may be waiting.
  void release();
  // Waits until so many replies are held (false after 20 s).
  bool waitForHeld(int count = 1);
  void fail(bool failing);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  int heldList_ = 0;
  long heldPage_ = kEveryPage;
  int waiting_ = 0;
  bool failing_ = false;
};

// Holds the replies to the requests that carry one chosen text (a search, a category, a page index) until the
// test lets them go.
class ReplyGate {
 public:
  // On the server's thread: waits while the key is held (20 s at most, so that a broken test cannot hang the
  // run), then answers with the gate's lock, which also guards what the test serves.
  std::unique_lock<std::mutex> enter(const std::string& key);
  // Whether replies fail; read with the lock that enter gave.
  bool failing() const { return failing_; }
  // The gate's lock, for the test's own served data.
  std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }

  void hold(std::string key);
  // Lets every held reply go. The fixture calls it before its backend goes, whose threads may be waiting.
  void release();
  // Waits until so many replies are held (false after 20 s).
  bool waitForHeld(int count = 1);
  void fail(bool failing);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> held_;
  int waiting_ = 0;
  bool failing_ = false;
};

// Lets what the screen starts a moment later start, waits for every request on its way to come back and land,
// then lets the time after run (a refresh header's end).
void settleRequests(TestProcess& app, platform::Duration after = std::chrono::seconds(1));

// Lets the pull-to-refresh views run their actions, then the requests on their way come back and land.
void settlePages(TestProcess& app);

// "pageindex/pagesize" of each request to the path, from its query (from its form when `form`).
std::vector<std::string> pagesAsked(const FakeBackend& backend, std::string_view path, bool form = false);

// The form fields of each request to the path, joined by blanks in the order given: "-" for a field not sent,
// "''" for an empty one.
std::vector<std::string> formFieldsAsked(const FakeBackend& backend, std::string_view path,
                                         std::initializer_list<const char*> fields);

// Taps the filter bar's button at the index and lets its drop-down open or close.
void tapFilterBar(TestProcess& app, CustomFilterBar& bar, long index);
// The title the filter bar shows at the index; "(none)" without one.
std::string filterBarTitle(CustomFilterBar& bar, long index);

}  // namespace velmo_test
