// The home a `velmo` keeps the app's files in, as a launch meets it: the launch's own probes (the home's write
// check, the console log) neither follow a link nor wait on a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "app/Program.h"
#include "platform/fs/FileManager.h"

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

// runVelmo as a shell calls it, in this process; its exit status, standard output and standard error.
struct HomeRun {
  int status;
  std::string out;
  std::string err;
};
HomeRun runVelmoOnHome(std::vector<std::string> args) {
  args.insert(args.begin(), "velmo");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = velmo_app::runVelmo(static_cast<int>(argv.size()), argv.data());
  std::string out = ::testing::internal::GetCapturedStdout();
  return {status, out, ::testing::internal::GetCapturedStderr()};
}

std::filesystem::perms permissionsOf(const std::filesystem::path& path) {
  return std::filesystem::symlink_status(path).permissions() & std::filesystem::perms::all;
}

// Where the launch writes before the app runs, a link to a file outside or a FIFO nobody reads: the launch
// completes, the file outside keeps its bytes and its mode, and what stood there is kept aside with a line saying
// so.
TEST_F(ProgramHomeTest, ALinkOrAFifoWhereTheLaunchWritesIsKeptAsideAndTheLaunchCompletes) {
  const auto theirs = outside() / "theirs.txt";
  const std::filesystem::perms theirMode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read | std::filesystem::perms::others_read;
  struct Case {
    const char* entry;
    bool fifo;
  };
  const std::vector<Case> cases = {{".velmo-write-check", false},
                                   {".velmo-write-check", true},
                                   {"Library/Logs/console.log", false},
                                   {"Library/Logs/console.log", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + (c.fifo ? " a FIFO" : " a link"));
    std::ofstream(theirs) << "their own words\n";
    std::filesystem::permissions(theirs, theirMode);
    const auto entry = home / c.entry;
    std::filesystem::create_directories(entry.parent_path());
    std::filesystem::remove(entry);  // the log an earlier row's launch began
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink(theirs, entry);
    }

    const HomeRun ran =
        runVelmoOnHome({"--home", home.string(), "--port", "0", "--fast", "--script", quitScript().string()});

    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(shows(ran.out, "TabBarButton")) << "the app started and showed its screen\n" << ran.out;
    const std::string name = entry.filename().string();
    EXPECT_TRUE(shows(ran.err, name + " is not a file; kept as " + name + ".damaged, a new one made")) << ran.err;
    auto kept = entry;
    kept += ".damaged";
    const auto keptStatus = std::filesystem::symlink_status(kept);
    EXPECT_TRUE(c.fifo ? std::filesystem::is_fifo(keptStatus) : std::filesystem::is_symlink(keptStatus));
    EXPECT_EQ(platform::fs::readFile(theirs), "their own words\n");
    EXPECT_EQ(permissionsOf(theirs), theirMode);
    const auto log = home / "Library" / "Logs" / "console.log";
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(log))) << "the app's own log";
    EXPECT_GT(std::filesystem::file_size(log), 0u);
    std::filesystem::remove(kept);
  }
}

}  // namespace
