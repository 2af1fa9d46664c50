// A launch of `velmo` comes up whatever a local client asks of its development server meanwhile. The room's log is
// asked by anyone without a login, and the server reads it under the messaging service's lock, dating a message
// that carries no time by the device's locale; the launch meanwhile makes the chat library's session manager, whose
// clients wait for that same lock. Neither may wait for the other.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>

#include "ProgramFixture.h"
#include "chat/ImSessionManager.h"
#include "platform/json/Json.h"
#include "platform/runtime/Process.h"
#include "support/FieldPosts.h"

namespace {

class ProgramLaunchTest : public velmo_test::ProgramFixture {};

constexpr const char* kRoom = "g-1001";
constexpr const char* kSaid = "一句没有时间的话";

// A stream that hands each line to `onLine` as soon as it is written, before the writer goes on.
class ServerNoteTap : public std::streambuf {
 public:
  explicit ServerNoteTap(std::function<void(const std::string&)> onLine) : onLine_(std::move(onLine)) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    line_ += static_cast<char>(c);
    if (c == '\n') onLine_(std::exchange(line_, std::string()));
    return c;
  }

 private:
  std::function<void(const std::string&)> onLine_;
  std::string line_;
};

// A local client asking for the room's log over loopback, a connection a request, as fast as it is answered, from
// the moment it is told where the server listens until it ends; it counts the answers that hold what was said in
// the room, which the server reads from the messaging service.
class RoomLogAsker {
 public:
  explicit RoomLogAsker(platform::Json fields) : fields_(std::move(fields)) {}
  ~RoomLogAsker() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }

  void askAt(std::string base) {
    thread_ = std::thread([this, base = std::move(base)] {
      while (!stopping_) {
        httplib::Client server(base);
        server.set_keep_alive(false);
        const auto answer = velmo_test::postFields(server, "/forward/api/rest/router", fields_, velmo_test::Body::Form);
        if (!answer || answer->body.find(kSaid) == std::string::npos) continue;
        std::lock_guard lock(mutex_);
        ++answered_;
        changed_.notify_all();
      }
    });
  }
  size_t answered() {
    std::lock_guard lock(mutex_);
    return answered_;
  }
  // Whether `count` answers came, waiting at most `within`.
  bool waitUntilAnswered(size_t count, std::chrono::seconds within) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, within, [&] { return answered_ >= count; });
  }

 private:
  const platform::Json fields_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t answered_ = 0;
  std::thread thread_;
};

// In a process of its own, since a launch that hangs never ends: launches on a home whose room holds a message
// without a time, each asked for the room's log from the moment its server says where it listens. Each launch is
// held as it makes the chat library's session manager until the log has been answered three times more: it exits
// 0 when every launch came up, 2 when the log went unanswered while the launch was held there.
[[noreturn]] void launchWhileTheRoomLogIsAsked(const velmo_app::ProgramOptions& options, const platform::Json& fields) {
  for (int launch = 0; launch < 3; ++launch) {
    RoomLogAsker asker(fields);
    ServerNoteTap tap([&](const std::string& line) {
      const std::string note = "development server: ";
      if (line.starts_with(note)) asker.askAt(line.substr(note.size(), line.size() - note.size() - 1));
    });
    std::ostream err(&tap);
    std::ostringstream out;
    platform::Process::setMakingGate([&](const std::type_info& type) {
      if (type != typeid(ImSessionManager)) return;
      if (!asker.waitUntilAnswered(asker.answered() + 3, std::chrono::seconds(30))) {
        std::fprintf(stderr, "launch %d: the room's log went unanswered while the chat library was made\n", launch);
        std::_Exit(2);
      }
    });
    auto program = std::make_unique<velmo_app::Program>(options, out, err);
    const bool started = program->start();
    platform::Process::setMakingGate({});
    if (!started || out.str().find("Window (0,0") == std::string::npos) {
      std::fprintf(stderr, "launch %d did not come up\n%s\n", launch, out.str().c_str());
      std::_Exit(3);
    }
    if (asker.answered() < 3) std::_Exit(4);
  }
  std::_Exit(0);
}

// Three launches on a home whose merchant room holds a peer's message, which carries no time: each comes up with
// the room's log asked of it throughout, the launch held where it makes the chat library until the log was answered.
TEST_F(ProgramLaunchTest, ALaunchComesUpWhileAClientAsksForTheRoomsLogThroughout) {
  seenTheGuide();
  start();
  logInAsDemo();
  run("peer u-2002 say " + std::string(kRoom) + " " + kSaid);
  program.reset();
  platform::Json fields;
  {
    const platform::Process signer({{}, bundle(), platform::ClockKind::Manual});
    fields = velmo_test::routerFields("tarka.velmo.chat.log.get", {{"convId", kRoom}, {"limitNum", "50"}});
  }

  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(launchWhileTheRoomLogIsAsked(options(), fields), ::testing::ExitedWithCode(0), "");
}

}  // namespace
