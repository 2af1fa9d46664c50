#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/ThreadPool.h"

namespace platform {

enum class ClockKind { Real, Manual };

struct ProcessOptions {
  // The app container (Documents, Library/Caches, Library/Preferences, tmp are made in it). Empty: a new
  // temporary directory that the Process removes when it ends.
  std::filesystem::path container;
  // The read-only app bundle (the resources folder).
  std::filesystem::path bundle;
  ClockKind clock = ClockKind::Real;
};

// One running app: its clock, main run loop, notification centre, console, container, background threads and
// every process-wide singleton. A program makes one in main and a test one per case, so singletons never carry
// state from one to the next; the thread that creates it is its main thread. A test of two devices holds two:
// while a Process's main-loop task or background work runs, that Process is the current one; elsewhere the
// current one is the one a Scope entered on this thread, else the oldest one still running.
class Process {
 public:
  explicit Process(ProcessOptions options = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Makes a Process the current one on this thread until the Scope ends (a null one changes nothing).
  class Scope {
   public:
    explicit Scope(Process* process);
    explicit Scope(Process& process) : Scope(&process) {}
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Process* entered_;
    Process* previous_;
  };

  // The current Process; it is a programming error to ask when there is none. Any thread.
  static Process& current();
  static Process* currentOrNull();

  Clock& clock() { return *clock_; }
  // The manual clock; only for a Process made with ClockKind::Manual.
  ManualClock& manualClock();
  RunLoop& mainLoop() { return *loop_; }
  NotificationCenter& notificationCenter() { return notifications_; }
  Console& console() { return console_; }
  ThreadPool& backgroundPool();

  const std::filesystem::path& containerDirectory() const { return container_; }
  const std::filesystem::path& bundleDirectory() const { return options_.bundle; }
  bool isMainThread() const { return std::this_thread::get_id() == mainThread_; }

  // Runs `task` on a new thread of its own, joined before the Process ends. Any thread.
  void spawnThread(std::function<void()> task);
  // Blocks until the background pool and every spawned thread have finished their work. Not from those
  // threads.
  void waitForBackgroundWork();
  // Whether the background pool or a spawned thread is still at work. The main loop is woken (RunLoop::wake)
  // whenever the pool runs out of work and whenever a spawned thread ends. Any thread.
  bool hasBackgroundWork();

  // Runs `stop` as the Process ends: after its background work, before any singleton ends; the newest first.
  // For a singleton that owns a thread: until stopped, that thread may still reach singletons that were made
  // after its owner and so would end before it. Any thread.
  void atTeardown(std::function<void()> stop);

  // The process-wide instance of T, made with T's default constructor on first use (T may befriend Process to
  // keep that constructor private). Singletons end in the reverse order of their making. Any thread.
  //
  // T is made under a lock of T's own, never under the one every lookup takes: a constructor may wait for a lock
  // that another thread holds while that thread looks up some other singleton (the chat library's session manager
  // waits for the messaging service, whose lock the development server holds while it dates a message by the
  // device's locale), and that lookup goes through. A thread asking for T while T is being made waits for it.
  template <class T>
  T& singleton() {
    return *static_cast<T*>(singletonOf(typeid(T), [] { return std::shared_ptr<void>(new T()); }));
  }

  // Test control: every Process calls `gate` with a singleton's type just before it makes it, on the thread making
  // it, which the gate may hold there; an empty one makes it at once. Any thread.
  static void setMakingGate(std::function<void(const std::type_info& type)> gate);
  // Test control: every Process calls `gate` with a singleton's type when a lookup finds it not yet made, on the
  // asking thread, before that thread waits for another's making of it or makes it itself; an empty one lets every
  // lookup on at once. Any thread.
  static void setUnmadeGate(std::function<void(const std::type_info& type)> gate);

 private:
  struct SingletonSlot;
  void* singletonOf(const std::type_info& type, std::shared_ptr<void> (*make)());
  void destroySingletons();
  void joinSpawnedThreads();
  void runTeardown();

  ProcessOptions options_;
  std::filesystem::path container_;
  bool ownsContainer_ = false;
  std::thread::id mainThread_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<RunLoop> loop_;
  NotificationCenter notifications_;
  Console console_;

  std::mutex poolMutex_;
  std::unique_ptr<ThreadPool> pool_;

  struct Spawned {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  std::mutex spawnMutex_;
  std::list<Spawned> spawned_;

  std::mutex teardownMutex_;
  std::vector<std::function<void()>> teardown_;

  // Taken only to find or record a singleton, never while one is made.
  std::mutex singletonMutex_;
  std::unordered_map<std::type_index, std::shared_ptr<SingletonSlot>> singletons_;
  std::vector<std::type_index> singletonOrder_;
};

}  // namespace platform
