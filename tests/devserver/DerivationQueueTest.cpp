// The queue of password derivations at its bound, as the logins that come to it meet it: work that stands later
// and finds the queue full is refused itself and takes no one's place; work that stands first takes the place of
// the newest later one waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "devserver/DerivationQueue.h"

using namespace std::chrono_literals;

namespace {

using devserver::DerivationQueue;

// What befell each piece of work, and a gate that holds every run until the test opens it.
struct Record {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int running = 0;
  std::vector<int> finished;
  std::vector<int> refused;

  template <typename Ready>
  bool waitFor(Ready ready) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 30s, [&] { return ready(); });
  }
};

class Gated : public DerivationQueue::Work {
 public:
  Gated(Record& record, int number) : record_(record), number_(number) {}
  void run() override {
    std::unique_lock lock(record_.mutex);
    ++record_.running;
    record_.changed.notify_all();
    record_.changed.wait(lock, [this] { return record_.open; });
  }
  void finish() override { note(record_.finished); }
  void refused() override { note(record_.refused); }

 private:
  void note(std::vector<int>& into) {
    std::lock_guard lock(record_.mutex);
    into.push_back(number_);
    record_.changed.notify_all();
  }
  Record& record_;
  const int number_;
};

// Sixteen logins of numbers that failed lately fill the queue (four worked out, twelve waiting): a seventeenth that
// stands later is refused, and every one of the sixteen keeps its place; one that stands first then takes the place
// of the newest waiting, which alone is refused; once the derivations go on, the other fifteen and the first one
// are all worked out.
TEST(DerivationQueueTest, ALaterOneFindingTheQueueFullIsRefusedAndTakesNoOnesPlace) {
  auto& queue = DerivationQueue::shared();
  Record record;
  constexpr int kPlaces = static_cast<int>(devserver::kDerivationsAtOnce + devserver::kDerivationsWaiting);
  std::vector<std::shared_ptr<Gated>> work;
  for (int i = 0; i < kPlaces; ++i) {
    work.push_back(std::make_shared<Gated>(record, i));
    ASSERT_TRUE(queue.take(work.back(), DerivationQueue::Standing::Later)) << i;
  }
  ASSERT_TRUE(record.waitFor([&] { return record.running == static_cast<int>(devserver::kDerivationsAtOnce); }));

  const auto later = std::make_shared<Gated>(record, kPlaces);
  EXPECT_FALSE(queue.take(later, DerivationQueue::Standing::Later)) << "the newcomer standing later";
  {
    std::lock_guard lock(record.mutex);
    EXPECT_TRUE(record.refused.empty()) << "work " << record.refused.front() << " lost its place to a later one";
  }

  const auto first = std::make_shared<Gated>(record, kPlaces + 1);
  EXPECT_TRUE(queue.take(first, DerivationQueue::Standing::First));
  {
    std::lock_guard lock(record.mutex);
    EXPECT_EQ(record.refused, std::vector<int>{kPlaces - 1}) << "the newest later one waiting";
    record.open = true;
  }
  record.changed.notify_all();
  ASSERT_TRUE(record.waitFor([&] { return record.finished.size() == static_cast<size_t>(kPlaces); }));
  std::lock_guard lock(record.mutex);
  EXPECT_EQ(std::count(record.finished.begin(), record.finished.end(), kPlaces + 1), 1);
  EXPECT_EQ(std::count(record.finished.begin(), record.finished.end(), kPlaces), 0);
  EXPECT_EQ(std::count(record.finished.begin(), record.finished.end(), kPlaces - 1), 0);
}

}  // namespace
