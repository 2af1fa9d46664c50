#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/runtime/Clock.h"

namespace platform {

class Timer;
class RunLoop;
class Process;

// Something the loop's thread may wait for in the same sleep as the loop's own work, so that what it brings is
// taken up on this thread at once rather than by another thread that then has to wake this one (the network,
// whose completions run here anyway).
class WaitSource {
 public:
  virtual ~WaitSource() = default;
  // Before the loop sleeps: a descriptor that turns readable when the source has something to do, or -1 when
  // there is nothing to wait for. Every lend() is followed by one settle().
  virtual int lend() = 0;
  // After the sleep, whatever ended it: does what the descriptor brought (when `ready`) and takes the waiting
  // back.
  virtual void settle(bool ready) = 0;
};

namespace detail {

// One scheduled piece of work: a posted task or a timer's next firing.
struct Scheduled {
  std::function<void()> task;
  std::shared_ptr<Timer> timer;
};

using ScheduleKey = std::pair<TimePoint, uint64_t>;  // due time, then the order of scheduling

struct LoopState {
  Clock* clock = nullptr;
  std::mutex mutex;
  std::condition_variable wake;
  std::map<ScheduleKey, std::shared_ptr<Scheduled>> queue;
  uint64_t nextSeq = 0;
  uint64_t generation = 0;  // bumped on every change, so a waiting loop never misses one
  bool stopping = false;
  bool ended = false;  // the RunLoop is gone; the clock may be too

  // Only once a wait source is set: the loop then sleeps in epoll on `wakeFd` and the source's descriptor,
  // and work scheduled meanwhile writes `wakeFd` as well as notifying `wake`.
  std::shared_ptr<WaitSource> source;
  int wakeFd = -1;
  int pollFd = -1;
  bool sleepingOnDescriptors = false;

  LoopState() = default;
  ~LoopState();
  LoopState(const LoopState&) = delete;
  LoopState& operator=(const LoopState&) = delete;
};

}  // namespace detail

// A delayed task that can be cancelled. Copies refer to the same task. Any thread.
class TaskHandle {
 public:
  TaskHandle() = default;
  // Cancelling a task that has run, or is running, has no effect.
  void cancel();
  // True while the task waits to run.
  bool isPending() const;

 private:
  friend class RunLoop;
  TaskHandle(std::weak_ptr<detail::LoopState> loop, detail::ScheduleKey key) : loop_(std::move(loop)), key_(key) {}
  std::weak_ptr<detail::LoopState> loop_;
  detail::ScheduleKey key_{};
};

// A way to post to a run loop that may end first, for holders that outlive a Process (a service that several
// Processes share). Copies refer to the same loop. Any thread.
class LoopHandle {
 public:
  LoopHandle() = default;
  // Queues `task` to run as soon as possible; false, and the task is dropped, once the loop has ended.
  bool post(std::function<void()> task) const;
  bool isAlive() const;

 private:
  friend class RunLoop;
  explicit LoopHandle(std::weak_ptr<detail::LoopState> loop) : loop_(std::move(loop)) {}
  std::weak_ptr<detail::LoopState> loop_;
};

// The main run loop: it runs posted tasks, delayed tasks and timers, one at a time, on the thread that created
// it, in order of due time and then of scheduling. Scheduling works from any thread; driving (run,
// runUntilIdle, advance, runUntil) only on the loop's own thread.
class RunLoop {
 public:
  // `owner`, when given, is the Process whose work this loop runs: it is the current Process while a task runs.
  explicit RunLoop(Clock& clock, Process* owner = nullptr);
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  Clock& clock() const { return *state_->clock; }
  bool isLoopThread() const { return std::this_thread::get_id() == thread_; }

  // Any thread.
  void post(std::function<void()> task);
  TaskHandle postAfter(Duration delay, std::function<void()> task);
  // Queues `task` for a point of the loop's clock; a point already past runs as soon as possible. Any thread.
  TaskHandle postAt(TimePoint due, std::function<void()> task);
  LoopHandle handle() const { return LoopHandle(state_); }

  // Runs everything that is due now, including what those tasks schedule for now. Returns how many ran.
  size_t runUntilIdle();
  // Manual clock only: moves time forward by `d`, stopping at each due task and timer in turn so that each
  // runs at its own time, then runs what is due at the end. At each stop, once what is due there has run,
  // `atEachStop` (when given) runs before time moves on: a driver lets other threads finish what those tasks
  // handed them, as they would within the moment on a real clock.
  void advance(Duration d, const std::function<void()>& atEachStop = nullptr);
  // Runs due work, waiting for work posted from other threads, until `done` answers true (true) or `timeout`
  // of real time has passed (false); `done` is asked after each piece of work and every few milliseconds.
  // For tests of real I/O.
  bool runUntil(const std::function<bool()>& done, Duration timeout);
  // As runUntil, but `done` is asked only after work and wake(): for what changes on this loop or says so with
  // a wake(), so the loop sleeps until then instead of asking every few milliseconds.
  bool runUntilWoken(const std::function<bool()>& done, Duration timeout);
  // Whether a task or timer firing is due now. Any thread.
  bool hasDueWork() const;
  // Has a waiting runUntilWoken ask its `done` again. Any thread.
  void wake();
  // The program's loop: runs until stop() is called (from any thread).
  void run();
  void stop();

  // The loop sleeps on `source` too from now on; none stops that. Replaces any source set before. Any thread.
  void setWaitSource(std::shared_ptr<WaitSource> source);
  // Stops sleeping on `source` if it is the one set. Any thread; a sleep already begun ends as it would have.
  void clearWaitSource(const WaitSource* source);

  // Tasks and timer firings waiting, cancelled ones excluded.
  size_t pendingCount() const;
  // Drops everything waiting; used when a process shuts down.
  void clear();

 private:
  friend class Timer;
  detail::ScheduleKey scheduleLocked(TimePoint due, std::shared_ptr<detail::Scheduled> item);
  void wakeLocked();
  std::shared_ptr<detail::Scheduled> popDue();
  void execute(const std::shared_ptr<detail::Scheduled>& item);
  bool runUntilAsking(const std::function<bool()>& done, Duration timeout, bool poll);
  // Sleeps until the loop's generation moves from `seen`, `wakeAt` (none: no limit) or the wait source's
  // descriptor turns readable. Not with the loop's mutex held.
  void sleep(uint64_t seen, std::optional<std::chrono::steady_clock::time_point> wakeAt);

  std::shared_ptr<detail::LoopState> state_;
  std::thread::id thread_;
  Process* owner_ = nullptr;
};

// A timer on a run loop, fired on the loop's thread. The loop keeps a scheduled timer alive until it is
// invalidated or, for a one-shot timer, until it has fired. A repeating timer that falls behind skips the
// firings it missed rather than running them all at once.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Block = std::function<void(Timer&)>;

  // Schedules on the current Process's main run loop, from any thread.
  static std::shared_ptr<Timer> scheduledTimer(Duration interval, bool repeats, Block block);
  static std::shared_ptr<Timer> scheduledTimer(RunLoop& loop, Duration interval, bool repeats, Block block);

  // Runs the block now, on the calling thread; a one-shot timer is then invalidated, a repeating one keeps
  // its schedule.
  void fire();
  // Any thread. The timer will not fire again.
  void invalidate();
  bool isValid() const;
  Duration timeInterval() const { return interval_; }
  bool repeats() const { return repeats_; }

 private:
  friend class RunLoop;
  Timer(Duration interval, bool repeats, Block block);
  void fireFromLoop(RunLoop& loop, TimePoint due);

  const Duration interval_;
  const bool repeats_;
  Block block_;
  std::atomic<bool> valid_{true};
  std::weak_ptr<detail::LoopState> loop_;
  detail::ScheduleKey key_{};  // guarded by the loop's mutex
};

}  // namespace platform
