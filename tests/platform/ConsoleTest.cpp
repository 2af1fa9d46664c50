#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/fs/FileManager.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/Process.h"
#include "support/TestProcess.h"

namespace {

TEST(Console, TestsCaptureFormattedLines) {
  velmo_test::TestProcess app;
  auto& console = app.process().console();
  console.startCapture();
  platform::consoleLog("register device failed: %s (%d)", "timeout", -1001);
  platform::consoleLog("%s", "");
  console.stopCapture();
  EXPECT_EQ(console.captured(), (std::vector<std::string>{"register device failed: timeout (-1001)", ""}));
}

}  // namespace

namespace {

// The program keeps the app's diagnostics in the container: whole lines, owner-only, kept across runs, and
// off the terminal unless asked for.
TEST(Console, LinesGoToAnOwnerOnlyFileAndStandardErrorOnlyWhenAsked) {
  velmo_test::TestProcess app;
  const auto file = app.container() / "console.log";
  {
    std::FILE* old = std::fopen(file.c_str(), "w");
    ASSERT_NE(old, nullptr);
    std::fputs("earlier run\n", old);
    std::fclose(old);
    std::filesystem::permissions(file, std::filesystem::perms::all);
  }
  platform::Console console;
  ASSERT_TRUE(console.setFile(file));
  console.setEchoToStandardError(false);
  ::testing::internal::CaptureStderr();
  console.write("GET http://127.0.0.1/page?token=secret");
  console.write("");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  console.setEchoToStandardError(true);
  ::testing::internal::CaptureStderr();
  console.write("echoed");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "echoed\n");

  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "earlier run\nGET http://127.0.0.1/page?token=secret\n\nechoed\n");
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  EXPECT_FALSE(console.setFile(app.container() / "no-such-folder" / "console.log"));
}

// What servers and peers sent reaches the log inside its lines (addresses, replies, names): in the file and on
// standard error its control characters are escaped, so a line stays one line and cannot act on the terminal
// that shows it. Captured lines stay as the app wrote them.
TEST(Console, ControlCharactersOfALineAreWrittenEscaped) {
  velmo_test::TestProcess app;
  const auto file = app.container() / "console.log";
  platform::Console console;
  ASSERT_TRUE(console.setFile(file));
  const std::string hostile = std::string("reply: \x1b[2J\x1b[Hfake\nGET /next\0end", 32);
  ::testing::internal::CaptureStderr();
  console.write(hostile);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "reply: \\x1b[2J\\x1b[Hfake\\nGET /next\\0end\n");
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "reply: \\x1b[2J\\x1b[Hfake\\nGET /next\\0end\n");

  console.startCapture();
  console.write(hostile);
  console.stopCapture();
  EXPECT_EQ(console.captured(), std::vector<std::string>{hostile});
}

// Whatever stands where the log belongs, a link to a file outside, a FIFO with or without a reader at its other
// end, a folder, is kept aside with a console line and a new log begun, at once: the file outside keeps its bytes
// and the FIFO's reader gets nothing.
TEST(Console, SomethingElseWhereTheLogBelongsIsKeptAsideAndANewLogBegunWithoutWaiting) {
  velmo_test::TestProcess app;
  const auto logs = app.container() / "Library" / "Logs";
  const auto file = logs / "console.log";
  const auto outside = app.container().parent_path() / (app.container().filename().string() + "-theirs.log");
  enum class Kind { Link, LonelyFifo, ReadFifo, Folder };
  for (const auto& [kind, what] : std::vector<std::pair<Kind, const char*>>{{Kind::Link, "a link to a file outside"},
                                                                            {Kind::LonelyFifo, "a FIFO nobody reads"},
                                                                            {Kind::ReadFifo, "a FIFO someone reads"},
                                                                            {Kind::Folder, "a folder"}}) {
    SCOPED_TRACE(what);
    std::filesystem::remove_all(logs);
    std::filesystem::create_directories(logs);
    std::ofstream(outside) << "theirs\n";
    int reader = -1;
    if (kind == Kind::Link) std::filesystem::create_symlink(outside, file);
    if (kind == Kind::LonelyFifo || kind == Kind::ReadFifo) {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    }
    if (kind == Kind::ReadFifo) reader = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (kind == Kind::Folder) std::filesystem::create_directory(file);
    app.process().console().startCapture();

    platform::Console console;
    ASSERT_TRUE(console.setFile(file));
    console.setEchoToStandardError(false);
    console.write("the new log");

    EXPECT_EQ(app.process().console().captured(),
              std::vector<std::string>{"the console log console.log is not a file; kept as console.log.damaged, a new "
                                       "one made"});
    app.process().console().stopCapture();
    EXPECT_EQ(platform::fs::readFile(file), "the new log\n");
    EXPECT_EQ(std::filesystem::symlink_status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto kept = std::filesystem::symlink_status(logs / "console.log.damaged");
    EXPECT_TRUE(kind == Kind::Link     ? std::filesystem::is_symlink(kept)
                : kind == Kind::Folder ? std::filesystem::is_directory(kept)
                                       : std::filesystem::is_fifo(kept));
    EXPECT_EQ(platform::fs::readFile(outside), "theirs\n");
    if (reader >= 0) {
      char byte = 0;
      EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
      ::close(reader);
    }
  }
  std::filesystem::remove(outside);
}

// With no Process running to hold a console (before the program makes its own, after it ends), a line goes
// straight to standard error, escaped as the console's own lines are.
TEST(Console, WithoutAProcessALineGoesToStandardErrorEscaped) {
  ASSERT_EQ(platform::Process::currentOrNull(), nullptr);
  ::testing::internal::CaptureStderr();
  platform::consoleLog("reply: %s", "\x1b[2J\x1b[Hfake\nGET /next \u202eexe.txt");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "reply: \\x1b[2J\\x1b[Hfake\\nGET /next \\u202eexe.txt\n");
}

}  // namespace
