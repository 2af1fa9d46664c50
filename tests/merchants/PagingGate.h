// What the tests of the paged merchant lists share: a gate in front of a fake server's paged routes that holds
// the replies to chosen pages until the test lets them go (so a reply can be overtaken by a later request), the
// switch that makes every reply a failure, and the step that lets the lists' requests come back and land.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "support/FakeBackend.h"
#include "support/TestProcess.h"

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

// Lets the pull-to-refresh views run their actions, then the requests on their way come back and land.
void settlePages(TestProcess& app);

// "pageindex/pagesize" of each request to the path, from its query (from its form when `form`).
std::vector<std::string> pagesAsked(const FakeBackend& backend, std::string_view path, bool form = false);

}  // namespace velmo_test
