// `velmo` at a terminal, as a person runs it: the program itself in a process of its own, on a pseudo-terminal that
// is its controlling terminal, with a shell's line editing and Ctrl-C. What it prints is read as the terminal shows
// it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "VelmoChild.h"

extern char** environ;

namespace {

// `velmo --home HOME --port 0` on the real clock, its input, output and errors a terminal.
class VelmoAtATerminal : public velmo_test::VelmoChild {
 public:
  explicit VelmoAtATerminal(const std::filesystem::path& home) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return;
    if (::fcntl(master, F_SETFD, FD_CLOEXEC) != 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
      ::close(master);
      return;
    }
    char name[128];
    // Line editing and Ctrl-C as at a shell; no echo, so that what is read is what the program printed.
    const int terminal = ::ptsname_r(master, name, sizeof name) == 0 ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (terminal < 0) {
      ::close(master);
      return;
    }
    termios settings{};
    ::tcgetattr(terminal, &settings);
    settings.c_lflag |= ICANON | ISIG;
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    settings.c_cc[VINTR] = 0x03;
    ::tcsetattr(terminal, TCSANOW, &settings);
    std::vector<std::string> args = {VELMO_PROGRAM, "--home", home.string(), "--port", "0"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // A session of its own, whose controlling terminal the pseudo-terminal becomes as it is opened.
      ::setsid();
      const int own = ::open(name, O_RDWR);
      if (own < 0 || ::dup2(own, STDIN_FILENO) < 0 || ::dup2(own, STDOUT_FILENO) < 0 ||
          ::dup2(own, STDERR_FILENO) < 0) {
        ::_exit(126);
      }
      ::execve(VELMO_PROGRAM, argv.data(), environ);
      ::_exit(127);
    }
    ::close(terminal);
    adopt(pid, master, master);
  }
  // The program's exit status once it has ended within the time given; none when it did not end so, or was killed.
  std::optional<int> waitForEnd(std::chrono::seconds within) {
    const auto status = waitForStatus(within);
    return status && WIFEXITED(*status) ? std::optional<int>(WEXITSTATUS(*status)) : std::nullopt;
  }
};

// Each case on a home that has seen the guide, from the program's first screen on.
class ProgramTerminalTest : public velmo_test::ProgramFixture {
 protected:
  void SetUp() override {
    seenTheGuide();
    velmo = std::make_unique<VelmoAtATerminal>(home);
    ASSERT_TRUE(velmo->started());
    ASSERT_TRUE(velmo->waitFor("TabBarButton")) << velmo->printed();
  }
  static bool holdsAnEscape(const std::string& text) { return text.find('\x1b') != std::string::npos; }

  // Ended before the fixture removes the home.
  std::unique_ptr<VelmoAtATerminal> velmo;
};

// The arrow key that repeats a line at a shell sends ESC [ A, and a pasted sequence can clear the screen: echoed
// in a refusal, each comes back escaped, and the terminal shows it as text. Seconds are read as a person writes them.
TEST_F(ProgramTerminalTest, WhatIsTypedComesBackEscapedAndSecondsArePlainDigits) {
  velmo->type("\x1b[A\n");
  EXPECT_TRUE(velmo->waitFor("unknown command \\x1b[A; `help` lists them")) << velmo->printed();
  velmo->type("tap \x1b[2J\x1b[H\n");
  EXPECT_TRUE(velmo->waitFor("cannot: no visible view shows \"\\x1b[2J\\x1b[H\"")) << velmo->printed();
  for (const char* value : {"1e3", "0x10"}) {
    velmo->type(std::string("wait ") + value + "\n");
    EXPECT_TRUE(
        velmo->waitFor("cannot: wait takes plain decimal seconds from 0 to 3600 (digits with an optional "
                       "fraction, as 5 or 0.5), not " +
                       std::string(value)))
        << velmo->printed();
  }
  velmo->type("quit\n");
  EXPECT_EQ(velmo->waitForEnd(std::chrono::seconds(60)), 0) << velmo->printed();
  EXPECT_FALSE(holdsAnEscape(velmo->printed())) << velmo->printed();
}

// A Chinese input method types a full-width space (U+3000) where a blank goes: between the command and what it takes,
// and at the line's end, it is read as one, at the prompt as in a command's line.
TEST_F(ProgramTerminalTest, AFullWidthSpaceAfterTheCommandOrAtTheLineEndIsReadAsABlank) {
  const size_t before = velmo->printed().size();
  velmo->type("tap\u3000消息\n");
  EXPECT_TRUE(velmo->waitFor("[私信] | 通知")) << velmo->printed();
  // Typed after the text, among blanks: the text is the tab's, not one with a space no view shows.
  velmo->type("tap 通知\u3000 \u3000\n");
  EXPECT_TRUE(velmo->waitFor("私信 | [通知]")) << velmo->printed();
  velmo->type("\u3000quit\u3000\n");
  EXPECT_EQ(velmo->waitForEnd(std::chrono::seconds(60)), 0) << velmo->printed();
  EXPECT_EQ(velmo->printed().find("unknown command", before), std::string::npos) << velmo->printed();
}

// Ctrl-C during a long wait ends the wait, not the program, which answers the next command; a quit typed during a
// wait ends the program at once. Either comes long before the ten minutes asked for.
TEST_F(ProgramTerminalTest, CtrlCEndsAWaitAndQuitEndsTheProgramAtOnce) {
  velmo->type("wait 600\n");
  ASSERT_TRUE(velmo->waitFor("the app runs for 600 s; quit or Ctrl-C ends the wait sooner")) << velmo->printed();
  // A line typed ahead during the wait is dropped at Ctrl-C, as the terminal drops what it holds.
  const size_t before = velmo->printed().size();
  velmo->type("screens\n\x03");
  EXPECT_TRUE(velmo->waitFor("Ctrl-C: the command waits no more")) << velmo->printed();
  EXPECT_TRUE(velmo->waitFor("TabBarButton")) << "the wait's screen\n" << velmo->printed();
  velmo->type("help\n");
  EXPECT_TRUE(velmo->waitFor("help | quit")) << "the program went on\n" << velmo->printed();
  EXPECT_FALSE(velmo->printed().substr(before).find("LoginViewController") != std::string::npos)
      << "the line typed ahead did not run\n"
      << velmo->printed();

  velmo->type("wait 600\n");
  ASSERT_TRUE(velmo->waitFor("the app runs for 600 s")) << velmo->printed();
  velmo->type("quit\n");
  EXPECT_EQ(velmo->waitForEnd(std::chrono::seconds(60)), 0) << velmo->printed();
}

// At the prompt, Ctrl-C ends the program, as it ends any at a shell, with the status that says so.
TEST_F(ProgramTerminalTest, CtrlCAtThePromptEndsTheProgram) {
  velmo->type("screens\n");
  ASSERT_TRUE(velmo->waitFor("LoginViewController")) << velmo->printed();
  velmo->type("\x03");
  EXPECT_EQ(velmo->waitForEnd(std::chrono::seconds(60)), 128 + SIGINT) << velmo->printed();
}

}  // namespace
