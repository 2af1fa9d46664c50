#include "platform/runtime/Process.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fs/FileManager.h"

namespace platform {

namespace {

// Every running Process, oldest first; the fallback answer of current() is the oldest.
std::mutex gRunningMutex;
std::vector<Process*> gRunning;
// The Process whose work this thread is doing, when known.
thread_local Process* tCurrent = nullptr;

// The test controls' gates (Process::setMakingGate, Process::setUnmadeGate), under one lock.
using Gate = std::function<void(const std::type_info&)>;
std::mutex gMakingGateMutex;
std::shared_ptr<const Gate> gMakingGate;
std::shared_ptr<const Gate> gUnmadeGate;

void setGate(std::shared_ptr<const Gate>& at, Gate gate) {
  auto held = gate ? std::make_shared<const Gate>(std::move(gate)) : nullptr;
  std::lock_guard lock(gMakingGateMutex);
  at = std::move(held);
}

// Calls the gate set at `at` now, if any, outside the lock, so that it may hold its thread as long as it likes.
void passGate(const std::shared_ptr<const Gate>& at, const std::type_info& type) {
  std::shared_ptr<const Gate> gate;
  {
    std::lock_guard lock(gMakingGateMutex);
    gate = at;
  }
  if (gate) (*gate)(type);
}

Process* oldestRunning() {
  std::lock_guard lock(gRunningMutex);
  return gRunning.empty() ? nullptr : gRunning.front();
}

std::filesystem::path makeTemporaryContainer() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "velmo-container-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "cannot create a temporary app container under %s\n", base.c_str());
    std::abort();
  }
  return pattern;
}
}  // namespace

Process::Process(ProcessOptions options) : options_(std::move(options)), mainThread_(std::this_thread::get_id()) {
  {
    std::lock_guard lock(gRunningMutex);
    gRunning.push_back(this);
  }
  if (options_.container.empty()) {
    container_ = makeTemporaryContainer();
    ownsContainer_ = true;
  } else {
    container_ = options_.container;
  }
  {
    // What the set-up finds wrong is told on this Process's console, whichever Process is current elsewhere.
    Scope starting(this);
    // The container holds the login token and the user's data: its owner's alone, as is every folder in it. A
    // folder of it that is a link (out of the container, say) or no folder at all is set aside and made anew, so
    // that nothing the app keeps is read from or written to anywhere else.
    fs::createDirectories(container_);
    fs::makeOwnerOnly(container_);
    for (const char* sub : {"Documents", "Library", "Library/Caches", "Library/Preferences", "tmp"}) {
      fs::createDirectories(container_ / sub);
      fs::makeOwnerOnly(container_ / sub);
    }
    // Folders the app makes only when it first needs them are looked at as they stand.
    for (const char* sub : {"Library/Documentation", "Library/Keychains", "Library/Logs"}) {
      fs::checkOwnFolder(container_ / sub);
    }
    // A launch after the app was killed in the middle of a write: the half-made file would stay for ever.
    fs::removeInterruptedWrites(container_);
  }
  if (options_.clock == ClockKind::Manual) {
    clock_ = std::make_unique<ManualClock>();
  } else {
    clock_ = std::make_unique<RealClock>();
  }
  loop_ = std::make_unique<RunLoop>(*clock_, this);
}

Process::~Process() {
  // Background work first, so nothing schedules into what is being torn down; then waiting tasks (their
  // captures may still use singletons); then the singletons, newest first; then whatever they left behind.
  // Singletons that reach the current Process as they end find this one, even while another runs.
  {
    Scope ending(this);
    {
      std::lock_guard lock(poolMutex_);
      if (pool_) pool_->shutdown();
    }
    joinSpawnedThreads();
    runTeardown();
    loop_->clear();
    destroySingletons();
    loop_->clear();
    pool_.reset();
    loop_.reset();
  }
  {
    std::lock_guard lock(gRunningMutex);
    std::erase(gRunning, this);
  }
  if (tCurrent == this) tCurrent = nullptr;
  if (ownsContainer_) {
    std::error_code ec;
    std::filesystem::remove_all(container_, ec);
  }
}

Process::Scope::Scope(Process* process) : entered_(process), previous_(tCurrent) {
  if (entered_) tCurrent = entered_;
}

Process::Scope::~Scope() {
  if (entered_) tCurrent = previous_;
}

Process& Process::current() {
  Process* process = currentOrNull();
  if (!process) {
    std::fprintf(stderr, "no platform::Process is running\n");
    std::abort();
  }
  return *process;
}

Process* Process::currentOrNull() { return tCurrent ? tCurrent : oldestRunning(); }

WallTime currentWallTime() {
  Process* process = Process::currentOrNull();
  return process ? process->clock().wallNow() : std::chrono::system_clock::now();
}

ManualClock& Process::manualClock() {
  if (!clock_->isManual()) {
    std::fprintf(stderr, "this Process runs on the real clock\n");
    std::abort();
  }
  return static_cast<ManualClock&>(*clock_);
}

ThreadPool& Process::backgroundPool() {
  std::lock_guard lock(poolMutex_);
  if (!pool_) {
    const unsigned cores = std::thread::hardware_concurrency();
    pool_ = std::make_unique<ThreadPool>(
        std::clamp<unsigned>(cores, 2, 4), [this] { tCurrent = this; }, [this] { loop_->wake(); });
  }
  return *pool_;
}

void Process::spawnThread(std::function<void()> task) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(spawnMutex_);
  // Reap the threads that are done, so a long-running program does not collect them.
  for (auto it = spawned_.begin(); it != spawned_.end();) {
    if (it->finished->load()) {
      it->thread.join();
      it = spawned_.erase(it);
    } else {
      ++it;
    }
  }
  spawned_.push_back(Spawned{std::thread([this, task = std::move(task), finished]() mutable {
                               tCurrent = this;
                               task();
                               task = nullptr;
                               finished->store(true);
                               loop_->wake();
                             }),
                             finished});
}

void Process::atTeardown(std::function<void()> stop) {
  std::lock_guard lock(teardownMutex_);
  teardown_.push_back(std::move(stop));
}

void Process::runTeardown() {
  for (;;) {
    std::function<void()> last;
    {
      std::lock_guard lock(teardownMutex_);
      if (teardown_.empty()) return;
      last = std::move(teardown_.back());
      teardown_.pop_back();
    }
    last();
  }
}

void Process::joinSpawnedThreads() {
  for (;;) {
    std::list<Spawned> batch;
    {
      std::lock_guard lock(spawnMutex_);
      if (spawned_.empty()) return;
      batch.swap(spawned_);
    }
    for (auto& s : batch) s.thread.join();
  }
}

void Process::waitForBackgroundWork() {
  ThreadPool* pool = nullptr;
  {
    std::lock_guard lock(poolMutex_);
    pool = pool_.get();
  }
  // Waited on without the lock, which a task that queues more background work takes; the pool lives as long
  // as the Process.
  if (pool) pool->waitIdle();
  joinSpawnedThreads();
}

bool Process::hasBackgroundWork() {
  {
    std::lock_guard lock(poolMutex_);
    if (pool_ && !pool_->isIdle()) return true;
  }
  std::lock_guard lock(spawnMutex_);
  return std::any_of(spawned_.begin(), spawned_.end(), [](const Spawned& s) { return !s.finished->load(); });
}

// One singleton's place: it is made under `making`, which only those asking for that singleton wait on.
struct Process::SingletonSlot {
  std::mutex making;
  // The thread making it, so that a constructor asking for its own singleton is told rather than left waiting.
  std::atomic<std::thread::id> maker;
  std::shared_ptr<void> object;  // read and set under the Process's singletonMutex_
};

void Process::setMakingGate(std::function<void(const std::type_info& type)> gate) {
  setGate(gMakingGate, std::move(gate));
}

void Process::setUnmadeGate(std::function<void(const std::type_info& type)> gate) {
  setGate(gUnmadeGate, std::move(gate));
}

void* Process::singletonOf(const std::type_info& type, std::shared_ptr<void> (*make)()) {
  const std::type_index key(type);
  std::shared_ptr<SingletonSlot> slot;
  {
    std::lock_guard lock(singletonMutex_);
    auto& held = singletons_[key];
    if (!held) held = std::make_shared<SingletonSlot>();
    if (held->object) return held->object.get();
    slot = held;
  }
  if (slot->maker.load() == std::this_thread::get_id()) {
    std::fprintf(stderr, "the singleton %s asked for itself while it was being made\n", type.name());
    std::abort();
  }
  passGate(gUnmadeGate, type);
  std::lock_guard making(slot->making);
  {
    // Made by another thread while this one waited.
    std::lock_guard lock(singletonMutex_);
    if (slot->object) return slot->object.get();
  }
  passGate(gMakingGate, type);
  struct Making {
    SingletonSlot& slot;
    explicit Making(SingletonSlot& s) : slot(s) { slot.maker.store(std::this_thread::get_id()); }
    ~Making() { slot.maker.store(std::thread::id()); }
  };
  std::shared_ptr<void> made;
  {
    const Making by(*slot);
    made = make();
  }
  std::lock_guard lock(singletonMutex_);
  slot->object = made;
  singletonOrder_.push_back(key);
  return made.get();
}

void Process::destroySingletons() {
  for (;;) {
    std::shared_ptr<void> last;
    {
      std::lock_guard lock(singletonMutex_);
      if (singletonOrder_.empty()) return;
      const std::type_index type = singletonOrder_.back();
      singletonOrder_.pop_back();
      // Its place stays: a destructor that reaches it again makes it anew, and that one ends in a later turn.
      last = std::move(singletons_.at(type)->object);
    }
    last.reset();  // outside the lock: a destructor may reach other singletons
  }
}

}  // namespace platform
