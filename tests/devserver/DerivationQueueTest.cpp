// The queue of password derivations at its bound, as the logins that come to it meet it: work that stands later
// and finds the queue full is refused itself and takes no one's place; work that stands first takes the place of
// the newest later one waiting; the phone's work has a lane of its own beside it, with bounds of its own.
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

// Work held at a gate until the test opens it, noting the order in which the pieces began. Shared with the queue's
// threads, which may run work the test no longer waits for, and opened as the test ends however it ends, so that no
// thread of the queue stays held.
struct Started {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> order;
  bool allOpen = false;
  std::vector<int> finished;

  template <typename Ready>
  bool waitFor(Ready ready) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 30s, [&] { return ready(); });
  }
  void letAll() {
    std::lock_guard lock(mutex);
    allOpen = true;
    changed.notify_all();
  }
};

class OwnGate : public DerivationQueue::Work {
 public:
  OwnGate(std::shared_ptr<Started> started, int number) : started_(std::move(started)), number_(number) {}
  void run() override {
    std::unique_lock lock(started_->mutex);
    started_->order.push_back(number_);
    started_->changed.notify_all();
    started_->changed.wait(lock, [this] { return started_->allOpen; });
  }
  void finish() override {
    std::lock_guard lock(started_->mutex);
    started_->finished.push_back(number_);
    started_->changed.notify_all();
  }
  void refused() override { ADD_FAILURE() << number_ << " lost its place"; }

 private:
  const std::shared_ptr<Started> started_;
  const int number_;
};

// The phone's lane at its bound: two of the phone's derivations worked out at once and two waiting; a fifth refused,
// and room again as soon as a waiting one is withdrawn (the phone's count, not the queue's, gives it back; the
// queue's own work still finds all its room). While the phone's two run, a third of the phone's waits its turn: work
// of the queue's taken after it starts first.
TEST(DerivationQueueTest, ThePhonesLaneWorksOutTwoAtOnceAndHoldsTwoMore) {
  static_assert(devserver::kPhoneDerivationsAtOnce == 2 && devserver::kPhoneDerivationsWaiting == 2);
  auto& queue = DerivationQueue::shared();
  const auto started = std::make_shared<Started>();
  struct OpenAtTheEnd {
    std::shared_ptr<Started> started;
    ~OpenAtTheEnd() { started->letAll(); }
  } openAtTheEnd{started};
  std::vector<std::shared_ptr<OwnGate>> taken;
  const auto take = [&](int number, DerivationQueue::Standing standing) {
    auto work = std::make_shared<OwnGate>(started, number);
    if (!queue.take(work, standing)) return false;
    taken.push_back(std::move(work));
    return true;
  };
  const auto phone = DerivationQueue::Standing::Phone;
  ASSERT_TRUE(take(0, phone));
  ASSERT_TRUE(take(1, phone));
  ASSERT_TRUE(started->waitFor([&] { return started->order.size() == 2; }));
  ASSERT_TRUE(take(2, phone)) << "the first waiting";
  // The queue's own work, taken after the phone's third: it runs in the queue's room, while the third waits.
  ASSERT_TRUE(take(3, DerivationQueue::Standing::Later));
  ASSERT_TRUE(started->waitFor([&] { return started->order.size() == 3; }));
  {
    std::lock_guard lock(started->mutex);
    EXPECT_EQ(started->order.back(), 3) << "a third of the phone's ran at once";
  }
  ASSERT_TRUE(take(4, phone)) << "the second waiting";
  const auto waiting = taken.back();
  EXPECT_FALSE(take(5, phone)) << "past the phone's bound";

  queue.withdraw(waiting);
  EXPECT_TRUE(take(6, phone)) << "room again once a waiting one is withdrawn";
  EXPECT_FALSE(take(7, phone)) << "and no more";
  // The queue's room is all there: a withdrawn phone's derivation gave back none of it.
  constexpr int kRoom = static_cast<int>(devserver::kDerivationsAtOnce + devserver::kDerivationsWaiting) - 1;
  for (int i = 0; i < kRoom; ++i) EXPECT_TRUE(take(100 + i, DerivationQueue::Standing::Later)) << i;
  EXPECT_FALSE(take(200, DerivationQueue::Standing::Later)) << "past the queue's bound";

  started->letAll();
  ASSERT_TRUE(started->waitFor([&] { return started->finished.size() == taken.size() - 1; }));
  std::lock_guard lock(started->mutex);
  EXPECT_EQ(std::count(started->order.begin(), started->order.end(), 4), 0) << "the withdrawn one ran";
}

}  // namespace
