#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/Process.h"
#include "support/TestProcess.h"

namespace {

std::vector<std::string>* gEvents = nullptr;

// Stand-ins for the app's singletons, reached the way the app reaches its own.
class SessionStore {
 public:
  static SessionStore& instance() { return platform::Process::current().singleton<SessionStore>(); }
  std::string token;
  ~SessionStore() {
    if (gEvents) gEvents->push_back("~SessionStore");
  }

 private:
  friend class platform::Process;
  SessionStore() = default;
};

class DeviceSession {
 public:
  static DeviceSession& instance() { return platform::Process::current().singleton<DeviceSession>(); }
  DeviceSession() : store(SessionStore::instance()) {}
  ~DeviceSession() {
    // Still reachable: singletons end newest first.
    if (gEvents) gEvents->push_back("~DeviceSession with token " + store.token);
  }
  SessionStore& store;
};

TEST(Process, SingletonsBelongToTheCurrentProcessAndANewOneStartsClean) {
  {
    velmo_test::TestProcess app;
    SessionStore::instance().token = "abc";
    EXPECT_EQ(&SessionStore::instance(), &SessionStore::instance());
    EXPECT_EQ(SessionStore::instance().token, "abc");
  }
  velmo_test::TestProcess next;
  EXPECT_EQ(SessionStore::instance().token, "");
}

TEST(Process, SingletonsEndInReverseOrderOfMaking) {
  std::vector<std::string> events;
  gEvents = &events;
  {
    velmo_test::TestProcess app;
    DeviceSession::instance();  // makes SessionStore first, from its constructor
    SessionStore::instance().token = "t1";
  }
  gEvents = nullptr;
  EXPECT_EQ(events, (std::vector<std::string>{"~DeviceSession with token t1", "~SessionStore"}));
}

// A singleton's own thread may reach younger singletons until it is stopped, so it is stopped before any
// singleton ends, and after the spawned threads that may still hand it work.
TEST(Process, ThreadsOfSingletonsStopBeforeAnySingletonEnds) {
  std::vector<std::string> events;
  gEvents = &events;
  {
    velmo_test::TestProcess app;
    auto& process = app.process();
    process.atTeardown([&] { events.push_back("stop the transfer thread"); });
    DeviceSession::instance();
    process.atTeardown([&] { events.push_back("stop the writer thread"); });
    process.spawnThread([&] { SessionStore::instance().token = "from a spawned thread"; });
  }
  gEvents = nullptr;
  EXPECT_EQ(events, (std::vector<std::string>{"stop the writer thread", "stop the transfer thread",
                                              "~DeviceSession with token from a spawned thread", "~SessionStore"}));
}

TEST(Process, ContainerHasTheAppFoldersAndATemporaryOneIsRemoved) {
  std::filesystem::path container;
  {
    platform::Process process;
    container = process.containerDirectory();
    for (const char* sub : {"Documents", "Library/Caches", "Library/Preferences", "tmp"}) {
      EXPECT_TRUE(std::filesystem::is_directory(container / sub)) << sub;
    }
    EXPECT_FALSE(process.clock().isManual());
  }
  EXPECT_FALSE(std::filesystem::exists(container));
  EXPECT_EQ(platform::Process::currentOrNull(), nullptr);
}

TEST(Process, PendingWorkIsDroppedAtTheEndWithoutRunning) {
  bool ran = false;
  {
    velmo_test::TestProcess app;
    app.loop().postAfter(std::chrono::seconds(1), [&] { ran = true; });
    platform::Timer::scheduledTimer(std::chrono::seconds(1), true, [&](platform::Timer&) { ran = true; });
  }
  EXPECT_FALSE(ran);
}

TEST(Process, ManualClockMovesCalendarTimeWithIt) {
  velmo_test::TestProcess app;
  auto& clock = app.process().manualClock();
  const auto wall = clock.wallNow();
  app.advance(std::chrono::minutes(90));
  EXPECT_EQ(clock.wallNow() - wall, std::chrono::minutes(90));
  const auto pinned = platform::WallTime{} + std::chrono::seconds(1767225599);  // 2025-12-31 23:59:59 UTC
  clock.setWallTime(pinned);
  app.advance(std::chrono::seconds(2));
  EXPECT_EQ(clock.wallNow(), pinned + std::chrono::seconds(2));
}

TEST(Process, TwoRunAsOneProgramAndEachRunsItsOwnWork) {
  velmo_test::TestProcess alice;
  velmo_test::TestProcess bob;
  // Outside any scope the oldest one answers, as when it was the only one.
  EXPECT_EQ(&platform::Process::current(), &alice.process());
  {
    auto in = bob.enter();
    SessionStore::instance().token = "bob";
  }
  SessionStore::instance().token = "alice";

  std::string seenOnLoop;
  std::string seenInBackground;
  {
    auto in = bob.enter();
    platform::Process::current().mainLoop().post([&] { seenOnLoop = SessionStore::instance().token; });
    platform::Process::current().backgroundPool().async([&] { seenInBackground = SessionStore::instance().token; });
  }
  // Bob's loop is driven outside Bob's scope: its tasks still find Bob.
  bob.runUntilIdle();
  bob.process().waitForBackgroundWork();
  EXPECT_EQ(seenOnLoop, "bob");
  EXPECT_EQ(seenInBackground, "bob");
  EXPECT_EQ(SessionStore::instance().token, "alice");
}

TEST(Process, TheOneStillRunningBecomesCurrentWhenTheOtherEnds) {
  auto first = std::make_unique<velmo_test::TestProcess>();
  velmo_test::TestProcess second;
  {
    auto in = second.enter();
    SessionStore::instance().token = "second";
  }
  first.reset();
  EXPECT_EQ(&platform::Process::current(), &second.process());
  EXPECT_EQ(SessionStore::instance().token, "second");
}

// A singleton that reaches another one by name as it ends.
class Farewell {
 public:
  static Farewell& instance() { return platform::Process::current().singleton<Farewell>(); }
  ~Farewell() {
    if (gEvents) gEvents->push_back("~Farewell sees " + SessionStore::instance().token);
  }
};

TEST(Process, SingletonsOfAnEndingProcessReachThatProcess) {
  std::vector<std::string> events;
  gEvents = &events;
  velmo_test::TestProcess alice;
  SessionStore::instance().token = "alice";
  {
    velmo_test::TestProcess bob;
    auto in = bob.enter();
    SessionStore::instance().token = "bob";
    Farewell::instance();
  }
  gEvents = nullptr;
  EXPECT_EQ(events, (std::vector<std::string>{"~Farewell sees bob", "~SessionStore"}));
  EXPECT_EQ(SessionStore::instance().token, "alice");
}

// A singleton whose making waits for a lock, as the chat library's session manager waits for the messaging
// service's: made while another thread holds that lock and, holding it, looks up another singleton (as the
// development server dates a message by the device's locale).
std::timed_mutex* gLockElsewhere = nullptr;
std::promise<void>* gMakingBegun = nullptr;
class WaitsForALock {
 public:
  WaitsForALock() {
    gMakingBegun->set_value();
    madeInTime = gLockElsewhere->try_lock_for(std::chrono::seconds(20));
    if (madeInTime) gLockElsewhere->unlock();
  }
  bool madeInTime = false;
};

// The other thread's lookup goes through while the singleton is being made, so it gives the lock back and the
// making ends: neither waits for the other.
TEST(Process, ASingletonBeingMadeHoldsUpNoOtherThreadsLookupOfAnother) {
  velmo_test::TestProcess app;
  SessionStore::instance();
  std::timed_mutex lock;
  std::promise<void> begun;
  gLockElsewhere = &lock;
  gMakingBegun = &begun;
  std::promise<void> holding;
  std::thread other([&] {
    const std::lock_guard held(lock);
    holding.set_value();
    begun.get_future().wait();
    SessionStore::instance().token = "looked up while the other was made";
  });
  holding.get_future().wait();
  EXPECT_TRUE(platform::Process::current().singleton<WaitsForALock>().madeInTime)
      << "the making waited for the lock the lookup held";
  other.join();
  EXPECT_EQ(SessionStore::instance().token, "looked up while the other was made");
  gLockElsewhere = nullptr;
  gMakingBegun = nullptr;
}

// A singleton whose making holds until a second thread has asked for it too, found it not yet made and waits.
std::shared_future<void>* gSecondAsked = nullptr;
std::atomic<int> gMadeTimes{0};
class MadeWhileAskedTwice {
 public:
  MadeWhileAskedTwice() {
    ++gMadeTimes;
    bothAsked = gSecondAsked->wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  }
  bool bothAsked = false;
};

// Two threads ask for one singleton at once: it is made once, and the thread that waited for its making takes what
// the other made rather than making another.
TEST(Process, TwoThreadsAskingForOneSingletonAtOnceShareTheOneMadeOnce) {
  velmo_test::TestProcess app;
  auto& process = platform::Process::current();
  std::promise<void> secondAsks;
  std::shared_future<void> secondAsked = secondAsks.get_future().share();
  gSecondAsked = &secondAsked;
  gMadeTimes = 0;
  std::atomic<int> lookups{0};
  platform::Process::setUnmadeGate([&](const std::type_info& type) {
    if (type == typeid(MadeWhileAskedTwice) && ++lookups == 2) secondAsks.set_value();
  });
  MadeWhileAskedTwice* there = nullptr;
  std::thread other([&] { there = &process.singleton<MadeWhileAskedTwice>(); });
  MadeWhileAskedTwice* here = &process.singleton<MadeWhileAskedTwice>();
  other.join();
  platform::Process::setUnmadeGate({});
  gSecondAsked = nullptr;
  EXPECT_TRUE(here->bothAsked) << "the two asked one after the other";
  EXPECT_EQ(here, there);
  EXPECT_EQ(gMadeTimes, 1);
}

// A singleton whose constructor asks for itself.
class AsksForItself {
 public:
  AsksForItself() { platform::Process::current().singleton<AsksForItself>(); }
};

// A constructor that asks for its own singleton would wait for itself for ever: the program ends at once instead,
// naming the singleton. (Should it wait, the alarm ends it, and not as expected.)
TEST(ProcessDeathTest, ASingletonAskingForItselfWhileItIsMadeEndsTheProgramNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(30);
        velmo_test::TestProcess app;
        platform::Process::current().singleton<AsksForItself>();
      },
      ::testing::KilledBySignal(SIGABRT), "the singleton .*AsksForItself.* asked for itself while it was being made");
}

TEST(Process, ALoopHandleOutlivesItsProcessAndPostsNothingThen) {
  platform::LoopHandle handle;
  bool ran = false;
  {
    velmo_test::TestProcess app;
    handle = app.loop().handle();
    EXPECT_TRUE(handle.isAlive());
    EXPECT_TRUE(handle.post([&] { ran = true; }));
    app.runUntilIdle();
    EXPECT_TRUE(ran);
  }
  ran = false;
  EXPECT_FALSE(handle.isAlive());
  EXPECT_FALSE(handle.post([&] { ran = true; }));
  EXPECT_FALSE(ran);
}

}  // namespace
