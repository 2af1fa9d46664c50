#include "platform/runtime/RunLoop.h"

#include <cassert>

#include "platform/runtime/Process.h"

namespace platform {

using detail::LoopState;
using detail::Scheduled;
using detail::ScheduleKey;

void TaskHandle::cancel() {
  auto loop = loop_.lock();
  if (!loop) return;
  std::shared_ptr<Scheduled> dropped;  // destroyed outside the lock: its captures may schedule work
  {
    std::lock_guard lock(loop->mutex);
    auto it = loop->queue.find(key_);
    if (it == loop->queue.end()) return;
    dropped = std::move(it->second);
    loop->queue.erase(it);
    ++loop->generation;
  }
}

bool TaskHandle::isPending() const {
  auto loop = loop_.lock();
  if (!loop) return false;
  std::lock_guard lock(loop->mutex);
  return loop->queue.count(key_) != 0;
}

namespace {

ScheduleKey scheduleOn(LoopState& state, TimePoint due, std::shared_ptr<Scheduled> item) {
  ScheduleKey key{due, state.nextSeq++};
  state.queue.emplace(key, std::move(item));
  ++state.generation;
  state.wake.notify_all();
  return key;
}

}  // namespace

bool LoopHandle::post(std::function<void()> task) const {
  auto loop = loop_.lock();
  if (!loop) return false;
  auto item = std::make_shared<Scheduled>();
  item->task = std::move(task);
  std::lock_guard lock(loop->mutex);
  if (loop->ended) return false;  // `item` goes after the lock is released: its captures may post again
  scheduleOn(*loop, loop->clock->now(), std::move(item));
  return true;
}

bool LoopHandle::isAlive() const {
  auto loop = loop_.lock();
  if (!loop) return false;
  std::lock_guard lock(loop->mutex);
  return !loop->ended;
}

RunLoop::RunLoop(Clock& clock, Process* owner)
    : state_(std::make_shared<LoopState>()), thread_(std::this_thread::get_id()), owner_(owner) {
  state_->clock = &clock;
}

RunLoop::~RunLoop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->ended = true;
  }
  clear();
}

ScheduleKey RunLoop::scheduleLocked(TimePoint due, std::shared_ptr<Scheduled> item) {
  return scheduleOn(*state_, due, std::move(item));
}

void RunLoop::wakeLocked() {
  ++state_->generation;
  state_->wake.notify_all();
}

void RunLoop::post(std::function<void()> task) { postAfter(Duration::zero(), std::move(task)); }

TaskHandle RunLoop::postAfter(Duration delay, std::function<void()> task) {
  auto item = std::make_shared<Scheduled>();
  item->task = std::move(task);
  std::lock_guard lock(state_->mutex);
  const ScheduleKey key = scheduleLocked(clock().now() + std::max(delay, Duration::zero()), std::move(item));
  return TaskHandle(state_, key);
}

TaskHandle RunLoop::postAt(TimePoint due, std::function<void()> task) {
  auto item = std::make_shared<Scheduled>();
  item->task = std::move(task);
  std::lock_guard lock(state_->mutex);
  const ScheduleKey key = scheduleLocked(std::max(due, clock().now()), std::move(item));
  return TaskHandle(state_, key);
}

std::shared_ptr<Scheduled> RunLoop::popDue() {
  std::lock_guard lock(state_->mutex);
  if (state_->queue.empty()) return nullptr;
  auto first = state_->queue.begin();
  if (first->first.first > clock().now()) return nullptr;
  auto item = std::move(first->second);
  state_->queue.erase(first);
  return item;
}

void RunLoop::execute(const std::shared_ptr<Scheduled>& item) {
  Process::Scope scope(owner_);
  if (item->timer) {
    item->timer->fireFromLoop(*this, clock().now());
  } else if (item->task) {
    item->task();
  }
}

size_t RunLoop::runUntilIdle() {
  assert(isLoopThread() && "the run loop is driven from its own thread only");
  size_t count = 0;
  while (auto item = popDue()) {
    execute(item);
    ++count;
  }
  return count;
}

void RunLoop::advance(Duration d) {
  assert(clock().isManual() && "advance() needs the manual clock");
  auto& manual = static_cast<ManualClock&>(clock());
  const TimePoint target = manual.now() + d;
  for (;;) {
    runUntilIdle();
    TimePoint next;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->queue.empty()) break;
      next = state_->queue.begin()->first.first;
    }
    if (next > target) break;
    manual.advanceTo(next);
  }
  manual.advanceTo(target);
  runUntilIdle();
}

bool RunLoop::runUntil(const std::function<bool()>& done, Duration timeout) {
  return runUntilAsking(done, timeout, true);
}

bool RunLoop::runUntilWoken(const std::function<bool()>& done, Duration timeout) {
  return runUntilAsking(done, timeout, false);
}

bool RunLoop::runUntilAsking(const std::function<bool()>& done, Duration timeout, bool poll) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Noted before `done` is asked, so a wake() while it is asked is not missed.
    uint64_t seen = 0;
    {
      std::lock_guard lock(state_->mutex);
      seen = state_->generation;
    }
    runUntilIdle();
    if (done()) return true;
    std::unique_lock lock(state_->mutex);
    if (std::chrono::steady_clock::now() >= deadline) return false;
    auto wakeAt = deadline;
    // A test's `done` may read what other threads change without posting here (a server recording a
    // request), so it is asked again every few milliseconds as well as after each post.
    if (poll) wakeAt = std::min(wakeAt, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
    // Under the real clock a timer's due time is steady time; under the manual clock only posts wake us.
    if (!clock().isManual() && !state_->queue.empty()) wakeAt = std::min(wakeAt, state_->queue.begin()->first.first);
    state_->wake.wait_until(lock, wakeAt, [&] { return state_->generation != seen; });
  }
}

bool RunLoop::hasDueWork() const {
  std::lock_guard lock(state_->mutex);
  return !state_->queue.empty() && state_->queue.begin()->first.first <= clock().now();
}

void RunLoop::wake() {
  std::lock_guard lock(state_->mutex);
  wakeLocked();
}

void RunLoop::run() {
  for (;;) {
    runUntilIdle();
    std::unique_lock lock(state_->mutex);
    if (state_->stopping) {
      state_->stopping = false;
      return;
    }
    const uint64_t seen = state_->generation;
    auto woken = [&] { return state_->generation != seen; };
    if (state_->queue.empty() || clock().isManual()) {
      state_->wake.wait(lock, woken);
    } else {
      state_->wake.wait_until(lock, state_->queue.begin()->first.first, woken);
    }
  }
}

void RunLoop::stop() {
  std::lock_guard lock(state_->mutex);
  state_->stopping = true;
  wakeLocked();
}

size_t RunLoop::pendingCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->queue.size();
}

void RunLoop::clear() {
  std::map<ScheduleKey, std::shared_ptr<Scheduled>> dropped;
  {
    std::lock_guard lock(state_->mutex);
    dropped.swap(state_->queue);
    ++state_->generation;
  }
  for (auto& [key, item] : dropped) {
    if (item->timer) item->timer->valid_ = false;
  }
}

// Timer

Timer::Timer(Duration interval, bool repeats, Block block)
    : interval_(interval), repeats_(repeats), block_(std::move(block)) {}

std::shared_ptr<Timer> Timer::scheduledTimer(Duration interval, bool repeats, Block block) {
  return scheduledTimer(Process::current().mainLoop(), interval, repeats, std::move(block));
}

std::shared_ptr<Timer> Timer::scheduledTimer(RunLoop& loop, Duration interval, bool repeats, Block block) {
  // A repeating timer of no interval would never let the loop go idle.
  constexpr Duration kShortest = std::chrono::microseconds(100);
  if (interval < kShortest) interval = kShortest;
  std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(block)));
  auto item = std::make_shared<Scheduled>();
  item->timer = timer;
  std::lock_guard lock(loop.state_->mutex);
  timer->loop_ = loop.state_;
  timer->key_ = loop.scheduleLocked(loop.clock().now() + interval, std::move(item));
  return timer;
}

void Timer::fire() {
  if (!valid_) return;
  if (block_) block_(*this);
  if (!repeats_) invalidate();
}

void Timer::invalidate() {
  valid_ = false;
  auto loop = loop_.lock();
  if (!loop) return;
  std::shared_ptr<Scheduled> dropped;  // holds this timer; released outside the lock
  std::lock_guard lock(loop->mutex);
  auto it = loop->queue.find(key_);
  if (it != loop->queue.end()) {
    dropped = std::move(it->second);
    loop->queue.erase(it);
    ++loop->generation;
  }
}

bool Timer::isValid() const { return valid_; }

void Timer::fireFromLoop(RunLoop& loop, TimePoint firedAt) {
  if (!valid_) return;
  if (block_) block_(*this);
  if (!repeats_) {
    valid_ = false;
    return;
  }
  std::lock_guard lock(loop.state_->mutex);
  if (!valid_) return;
  // The next firing keeps to the original rhythm; firings missed while the loop was busy are skipped.
  const TimePoint scheduled = key_.first;
  const TimePoint now = std::max(loop.clock().now(), firedAt);
  TimePoint next = scheduled + interval_;
  if (next <= now) next += ((now - next) / interval_ + 1) * interval_;
  auto item = std::make_shared<Scheduled>();
  item->timer = shared_from_this();
  key_ = loop.scheduleLocked(next, std::move(item));
}

}  // namespace platform
