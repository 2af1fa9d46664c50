#include "platform/runtime/RunLoop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <climits>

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

namespace detail {

LoopState::~LoopState() {
  if (pollFd >= 0) ::close(pollFd);
  if (wakeFd >= 0) ::close(wakeFd);
}

}  // namespace detail

namespace {

// With the loop's mutex held.
void notify(LoopState& state) {
  ++state.generation;
  state.wake.notify_all();
  if (state.sleepingOnDescriptors) {
    state.sleepingOnDescriptors = false;  // one write is enough to end the sleep
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(state.wakeFd, &one, sizeof one);
  }
}

ScheduleKey scheduleOn(LoopState& state, TimePoint due, std::shared_ptr<Scheduled> item) {
  ScheduleKey key{due, state.nextSeq++};
  state.queue.emplace(key, std::move(item));
  notify(state);
  return key;
}

// Milliseconds for epoll_wait, rounded up so that a sleep never ends just short of its time and spins.
int millisecondsUntil(std::optional<std::chrono::steady_clock::time_point> wakeAt) {
  if (!wakeAt) return -1;
  const auto left = *wakeAt - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  const auto millis = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(millis, INT_MAX));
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

void RunLoop::wakeLocked() { notify(*state_); }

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

void RunLoop::advance(Duration d, const std::function<void()>& atEachStop) {
  assert(clock().isManual() && "advance() needs the manual clock");
  auto& manual = static_cast<ManualClock&>(clock());
  const TimePoint target = manual.now() + d;
  for (;;) {
    runUntilIdle();
    if (atEachStop) atEachStop();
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
  if (atEachStop) atEachStop();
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
    lock.unlock();
    sleep(seen, wakeAt);
  }
}

void RunLoop::sleep(uint64_t seen, std::optional<std::chrono::steady_clock::time_point> wakeAt) {
  std::shared_ptr<WaitSource> source;
  {
    std::lock_guard lock(state_->mutex);
    source = state_->source;
  }
  const int lent = source ? source->lend() : -1;
  bool ready = false;
  std::unique_lock lock(state_->mutex);
  // Both descriptors stay as they are once made, so they may be used outside the lock.
  const int pollFd = state_->pollFd;
  const int wakeFd = state_->wakeFd;
  if (lent >= 0 && pollFd >= 0) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = lent;
    if (state_->generation == seen && ::epoll_ctl(pollFd, EPOLL_CTL_ADD, lent, &event) == 0) {
      state_->sleepingOnDescriptors = true;
      lock.unlock();
      epoll_event events[2];
      const int count = ::epoll_wait(pollFd, events, 2, millisecondsUntil(wakeAt));
      for (int i = 0; i < count; ++i) {
        if (events[i].data.fd == lent) ready = true;
      }
      ::epoll_ctl(pollFd, EPOLL_CTL_DEL, lent, nullptr);
      lock.lock();
      state_->sleepingOnDescriptors = false;
      lock.unlock();
      // After the flag is down nothing writes any more, so the next sleep starts clean.
      uint64_t drained = 0;
      [[maybe_unused]] const ssize_t got = ::read(wakeFd, &drained, sizeof drained);
      source->settle(ready);
      return;
    }
  }
  // Nothing lent, or the loop cannot sleep on descriptors: the source takes its waiting back at once.
  if (lent >= 0) {
    lock.unlock();
    source->settle(false);
    lock.lock();
  }
  auto woken = [&] { return state_->generation != seen; };
  if (wakeAt) {
    state_->wake.wait_until(lock, *wakeAt, woken);
  } else {
    state_->wake.wait(lock, woken);
  }
}

void RunLoop::setWaitSource(std::shared_ptr<WaitSource> source) {
  std::lock_guard lock(state_->mutex);
  if (source && state_->pollFd < 0) {
    state_->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    state_->pollFd = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = state_->wakeFd;
    if (state_->wakeFd < 0 || state_->pollFd < 0 ||
        ::epoll_ctl(state_->pollFd, EPOLL_CTL_ADD, state_->wakeFd, &event) != 0) {
      // Without descriptors of its own the loop sleeps on its condition only, and the source is not lent.
      for (int* fd : {&state_->pollFd, &state_->wakeFd}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
      }
    }
  }
  state_->source = std::move(source);
}

void RunLoop::clearWaitSource(const WaitSource* source) {
  std::shared_ptr<WaitSource> dropped;  // released outside the lock
  std::lock_guard lock(state_->mutex);
  if (state_->source.get() == source) dropped = std::move(state_->source);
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
    std::optional<std::chrono::steady_clock::time_point> wakeAt;
    if (!state_->queue.empty() && !clock().isManual()) wakeAt = state_->queue.begin()->first.first;
    lock.unlock();
    sleep(seen, wakeAt);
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
