// The home a `velmo` keeps the app's files in, as a launch meets it: the launch's own probes (the home's write
// check, the console log) neither follow a link nor wait on a FIFO, and a home serves one program at a time, a
// second refused at once, the home free again however the first ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "app/Program.h"
#include "platform/fs/FileManager.h"
#include "platform/runtime/Process.h"

extern char** environ;

namespace {

class ProgramHomeTest : public velmo_test::ProgramFixture {
 protected:
  ProgramHomeTest() {
    seenTheGuide();
    std::filesystem::create_directories(outside());
    std::ofstream(quitScript()) << "screen\nquit\n";
  }
  ~ProgramHomeTest() override {
    std::error_code ec;
    std::filesystem::remove_all(outside(), ec);
  }

  std::filesystem::path outside() const { return home.parent_path() / (home.filename().string() + "-outside"); }
  std::filesystem::path quitScript() const { return outside() / "quit.txt"; }
};

std::filesystem::perms permissionsOf(const std::filesystem::path& path) {
  return std::filesystem::symlink_status(path).permissions() & std::filesystem::perms::all;
}

// Where the launch writes before the app runs, a link to a file outside, a FIFO nobody reads, or a home's clock that
// holds no moment: the launch completes, the file outside keeps its bytes and its mode, and what stood there is kept
// aside with a line saying so.
TEST_F(ProgramHomeTest, ALinkOrAFifoWhereTheLaunchWritesIsKeptAsideAndTheLaunchCompletes) {
  const auto theirs = outside() / "theirs.txt";
  const std::filesystem::perms theirMode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read | std::filesystem::perms::others_read;
  enum class Kind { Link, Fifo, Words };
  struct Case {
    const char* entry;
    Kind kind;
  };
  const std::vector<Case> cases = {{".velmo-write-check", Kind::Link},       {".velmo-write-check", Kind::Fifo},
                                   {"Library/Logs/console.log", Kind::Link}, {"Library/Logs/console.log", Kind::Fifo},
                                   {".velmo-clock", Kind::Link},             {".velmo-clock", Kind::Fifo},
                                   {".velmo-clock", Kind::Words}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + (c.kind == Kind::Fifo ? " a FIFO" : c.kind == Kind::Link ? " a link" : " words"));
    std::ofstream(theirs) << "their own words\n";
    std::filesystem::permissions(theirs, theirMode);
    const auto entry = home / c.entry;
    std::filesystem::create_directories(entry.parent_path());
    std::filesystem::remove(entry);  // the log an earlier row's launch began
    if (c.kind == Kind::Fifo) {
      ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
    } else if (c.kind == Kind::Link) {
      std::filesystem::create_symlink(theirs, entry);
    } else {
      std::ofstream(entry) << "2026-12-16 10:28\n";
    }

    const velmo_test::VelmoRun ran =
        velmo_test::runVelmoAsAShellWould({"--home", home.string(), "--port", "0", "--fast", "--script", quitScript().string()});

    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(shows(ran.out, "TabBarButton")) << "the app started and showed its screen\n" << ran.out;
    const std::string name = entry.filename().string();
    auto kept = entry;
    kept += ".damaged";
    const auto keptStatus = std::filesystem::symlink_status(kept);
    if (c.kind == Kind::Words) {
      EXPECT_TRUE(shows(ran.err, name + " holds no moment; kept as " + name + ".damaged")) << ran.err;
      EXPECT_EQ(platform::fs::readFile(kept), "2026-12-16 10:28\n") << "kept as it was found";
      // The run started as on a fresh home, and its last moment is the home's now.
      const auto mark = platform::fs::readFile(entry);
      ASSERT_TRUE(mark);
      EXPECT_TRUE(mark->starts_with("1768464")) << "2026-01-15 08:00 UTC and on\n" << *mark;
    } else {
      EXPECT_TRUE(shows(ran.err, name + " is not a file; kept as " + name + ".damaged, a new one made")) << ran.err;
      EXPECT_TRUE(c.kind == Kind::Fifo ? std::filesystem::is_fifo(keptStatus) : std::filesystem::is_symlink(keptStatus));
    }
    EXPECT_EQ(platform::fs::readFile(theirs), "their own words\n");
    EXPECT_EQ(permissionsOf(theirs), theirMode);
    const auto log = home / "Library" / "Logs" / "console.log";
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(log))) << "the app's own log";
    EXPECT_GT(std::filesystem::file_size(log), 0u);
    std::filesystem::remove(kept);
  }
}

// A second program on a home in use is refused at once, saying how to give it a home of its own, and shows
// nothing; the first goes on, and once it has ended the next program takes the home with what the first kept.
TEST_F(ProgramHomeTest, ASecondProgramOnAHomeInUseIsRefusedAndTheFirstGoesOn) {
  start();
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt == 0 ? "the second" : "a third, after the second was refused");
    const velmo_test::VelmoRun second =
        velmo_test::runVelmoAsAShellWould({"--home", home.string(), "--port", "0", "--fast", "--script", quitScript().string()});
    EXPECT_EQ(second.status, 1);
    EXPECT_TRUE(shows(second.err, "another velmo is running on the home \"" + home.string() + "\"")) << second.err;
    EXPECT_TRUE(shows(second.err, "give this one a home of its own with --home DIR")) << second.err;
    EXPECT_EQ(second.out, "") << "nothing of the app was shown";
  }

  logInAsDemo();
  EXPECT_EQ(loggedInId(), "u-1001") << "the first goes on";
  program.reset();
  start();
  EXPECT_TRUE(waitForScreen("登录成功")) << "the next program has what the first kept\n" << program->screen();
  EXPECT_EQ(loggedInId(), "u-1001");
}

// `velmo` itself, in a process of its own, once it has shown its first screen; its input stays open, so it
// waits for commands.
struct SpawnedVelmo {
  pid_t pid = -1;
  int input = -1;
  std::string shown;
};
SpawnedVelmo spawnVelmoOnHome(const std::filesystem::path& home) {
  SpawnedVelmo spawned;
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return spawned;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {VELMO_PROGRAM, "--home", home.string(), "--port", "0", "--fast"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int spawnedOk = ::posix_spawn(&spawned.pid, VELMO_PROGRAM, &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (spawnedOk != 0) {
    spawned.pid = -1;
    ::close(in[1]);
    ::close(out[0]);
    return spawned;
  }
  spawned.input = in[1];
  // Read as it comes, until the first screen's tab bar (or the end, when it could not start).
  char buffer[4096];
  while (spawned.shown.find("TabBarButton") == std::string::npos) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    spawned.shown.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  return spawned;
}

// The lock goes with its program however that ends: while a `velmo` runs on the home, a program beside it is
// refused; killed with SIGKILL, it leaves nothing behind that keeps the next one out.
TEST_F(ProgramHomeTest, AHomeIsFreeAgainOnceItsProgramIsKilled) {
  SpawnedVelmo first = spawnVelmoOnHome(home);
  ASSERT_GT(first.pid, 0);
  EXPECT_TRUE(shows(first.shown, "TabBarButton")) << first.shown;
  {
    std::ostringstream secondOut;
    std::ostringstream secondErr;
    velmo_app::Program second(options(), secondOut, secondErr);
    EXPECT_FALSE(second.start());
    EXPECT_TRUE(shows(secondErr.str(), "give this one a home of its own with --home DIR")) << secondErr.str();
    EXPECT_EQ(secondOut.str(), "");
  }

  ASSERT_EQ(::kill(first.pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(first.pid, &status, 0), first.pid);
  ::close(first.input);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  start();
  EXPECT_TRUE(shows(program->screen(), "TabBarButton"));
}

}  // namespace
