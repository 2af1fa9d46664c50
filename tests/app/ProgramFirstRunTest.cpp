#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "ProgramFixture.h"
#include "ReadmeBlocks.h"
#include "app/ProgramParts.h"
#include "core/session/AppDataService.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewQuery.h"
#include "support/HeldPort.h"

namespace {

using velmo_app::Outcome;

// A person's first runs of `velmo` on a fresh container: the README's tour as written, the guide a page at a
// time, a second run on the same container, the terminal session, and the options refused before the app starts.
class ProgramFirstRunTest : public velmo_test::ProgramFixture {};

using velmo_test::freePort;
using velmo_test::readmeTourBlocks;

// The line of the screen's text that holds `text`; empty when none does.
std::string lineOf(const std::string& screen, const std::string& text) {
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(text) != std::string::npos) return line;
  }
  return {};
}

// The tour as written on a fresh container, and then again on the same one, as a person coming back to it would
// type it: the guide was seen, so its block is left out, as the README says. What the first tour did (an account
// registered and its password set, a friendship ended, merchants followed, the rooms' messages) does not stop the
// second. Both runs take one port, as runs with the default port do, so the pages stored by the first still load.
TEST_F(ProgramFirstRunTest, TheReadmeTourWorksAsWrittenOnAFreshContainerAndAgainOnIt) {
  const auto blocks = readmeTourBlocks();
  ASSERT_GT(blocks.size(), 1u) << "the README has its tour in ```velmo blocks";
  ASSERT_EQ(blocks[0], (std::vector<std::string>{"swipe left", "swipe left", "tap #guide.start"}));
  auto o = options();
  o.port = freePort();
  for (const bool again : {false, true}) {
    SCOPED_TRACE(again ? "the second tour" : "the first tour");
    std::string script;
    for (size_t block = again ? 1 : 0; block < blocks.size(); ++block) {
      for (const auto& line : blocks[block]) script += line + "\n";
    }
    program.reset();
    start(o);
    std::istringstream in(script);
    out.str("");
    err.str("");
    EXPECT_TRUE(program->run(in, "README.md", true)) << err.str() << "\n" << out.str();
    EXPECT_EQ(err.str(), "");
    const std::string log = out.str();
    // The notice's page offers the reading award to a logged-in reader, the login to a guest; the demo scale's
    // code binds the scale, whose reading is shown, and the chart holds the target. A request's loading text is
    // not looked for: it shows only until the reply, which a loaded machine may let in before the screen is
    // printed.
    for (const char* seen :
         {"\"Velmo咖啡(科技...\"", "\"周末咖啡买一送一\"", "\"消息详情\"", "links: [阅读领墨币]", "\"清除缓存\"",
          "\"V2.3.0\"", "\"正在退出...\"", "\"完善资料\"", "\"找回密码\"", "\"找到MAC值为:8CDE521A037F\"",
          "weight = 65.5; bodyFat = 18.2", "目标 63\" #health.chart", "\"新的朋友\"", "\"发现热聊\"", "\"轻氧健身\""}) {
      EXPECT_TRUE(shows(log, seen)) << seen << "\n" << log;
    }
    EXPECT_FALSE(shows(log, "该手机号已注册")) << log;
    EXPECT_FALSE(shows(log, "手机号或密码错误")) << log;

    // What the tour switched lasts to the next run, as the README says: after the first tour the room muted and
    // 李雷's chat pinned with its notifications off; the second switches each back.
    program.reset();
    start(o);
    run("wait 5");
    run("tap #business.chat");
    const std::string room = run("wait 2");
    EXPECT_TRUE(shows(room, again ? "[icon_bell] #chatRoom.mute" : "[icon_shut_down] #chatRoom.mute")) << room;
    run("back");
    run("tap 消息");
    run("tap 私信");
    run("wait 1");
    run("tap 李雷");
    run("wait 2");
    const std::string settings = run("tap #chatRoom.settings");
    EXPECT_TRUE(shows(lineOf(settings, "#chatConfig.pin"), again ? "\"off\"" : "\"on\"")) << settings;
    EXPECT_TRUE(shows(lineOf(settings, "#chatConfig.notify"), again ? "\"on\"" : "\"off\"")) << settings;
  }
}

TEST(ProgramReadme, ListsEveryCommandAndOptionAsHelpPrintsThem) {
  std::ifstream in(std::filesystem::path(VELMO_SOURCE_DIR) / "README.md");
  std::stringstream readme;
  readme << in.rdbuf();
  std::istringstream help(velmo_app::kHelp);
  for (std::string line; std::getline(help, line);) {
    EXPECT_NE(readme.str().find("    " + line + "\n"), std::string::npos) << "the README lacks: " << line;
  }
}

// A clone holds the repository alone: every link of the README and of docs/ leads to a file of it, and none
// points outside it.
TEST(ProgramReadme, EveryLinkOfTheReadmeAndTheDocsIsAFileOfTheRepository) {
  const std::filesystem::path root(VELMO_SOURCE_DIR);
  std::vector<std::filesystem::path> pages{root / "README.md"};
  for (const auto& entry : std::filesystem::directory_iterator(root / "docs")) {
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  }
  size_t links = 0;
  for (const auto& page : pages) {
    std::ifstream in(page);
    std::stringstream text;
    text << in.rdbuf();
    const std::string body = text.str();
    EXPECT_EQ(body.find("../shared"), std::string::npos) << page << " points outside the repository";
    // Markdown links: "](target)", the target a path from the page's folder (web addresses aside).
    for (size_t at = body.find("]("); at != std::string::npos; at = body.find("](", at + 2)) {
      const size_t end = body.find(')', at + 2);
      ASSERT_NE(end, std::string::npos) << page;
      std::string target = body.substr(at + 2, end - at - 2);
      if (target.starts_with("http://") || target.starts_with("https://")) continue;
      target = target.substr(0, target.find('#'));
      ++links;
      const auto resolved = std::filesystem::weakly_canonical(page.parent_path() / target);
      EXPECT_TRUE(std::filesystem::exists(resolved)) << page << " links to " << target;
      EXPECT_TRUE(resolved.string().starts_with(std::filesystem::weakly_canonical(root).string()))
          << page << " links outside the repository: " << target;
    }
  }
  EXPECT_GT(links, 0u) << "the README leads to the docs";
}

// Each swipe's answer says which page shows, as the guide's paging scroll view's line of the screen text.
TEST_F(ProgramFirstRunTest, ASwipeTurnsTheGuideOnePage) {
  start();
  EXPECT_TRUE(shows(out.str(), "ScrollView (0,0,320,568) page 1 of 3\n")) << out.str();
  auto guide = ui::findFirst<ui::ScrollView>();
  ASSERT_TRUE(guide);
  const double page = guide->bounds().width();
  EXPECT_TRUE(shows(run("swipe left"), "ScrollView (0,0,320,568) page 2 of 3\n")) << out.str();
  EXPECT_EQ(guide->contentOffset().x, page);
  run("tap #guide.start", Outcome::Failed);
  EXPECT_TRUE(shows(run("swipe left"), "ScrollView (0,0,320,568) page 3 of 3\n")) << out.str();
  EXPECT_EQ(guide->contentOffset().x, 2 * page);
  EXPECT_TRUE(shows(run("swipe left"), "ScrollView (0,0,320,568) page 3 of 3\n")) << out.str();
  EXPECT_EQ(guide->contentOffset().x, 2 * page) << "the last page";
  EXPECT_TRUE(shows(run("swipe right"), "ScrollView (0,0,320,568) page 2 of 3\n")) << out.str();
  EXPECT_EQ(guide->contentOffset().x, page);
  // Between two pages, a turn still on its way, the line says where the view stands.
  guide->setContentOffset({page + 40.25, 0}, false);
  EXPECT_TRUE(shows(program->screen(), "ScrollView (0,0,320,568) offset (360.25,0)\n")) << program->screen();
}

// The configuration and the notices that the first run stored hold the server's address: the second run's
// server is found there again.
TEST_F(ProgramFirstRunTest, ASecondRunOnTheSameContainerLoadsTheStoredNoticePages) {
  const std::string port = std::to_string(freePort());
  ::setenv("VELMO_DEV_SERVER_PORT", port.c_str(), 1);
  auto o = options();
  o.port.reset();
  start(o);
  EXPECT_EQ(program->serverPort(), std::stoi(port));
  for (const char* command : {"swipe left", "swipe left", "tap #guide.start", "tap 消息", "tap 通知"}) run(command);
  ASSERT_TRUE(waitForScreen("周末咖啡买一送一")) << program->screen();
  program.reset();

  start(o);
  ::unsetenv("VELMO_DEV_SERVER_PORT");
  run("tap 消息");
  run("tap 通知");
  ASSERT_TRUE(waitForScreen("周末咖啡买一送一")) << program->screen();
  const std::string printed = run("tap 周末咖啡买一送一");
  EXPECT_TRUE(shows(printed, "links: [登录领墨币] [分享] [商户位置]")) << printed;
  EXPECT_FALSE(shows(printed, "加载异常")) << printed;
}

// A second `velmo` asking for the port that another program's server holds takes a free one and says so, even when
// the holder allows sharing the port (as httplib's servers do by default): shared, the kernel would hand each
// connection to either server, and a login could reach the other program's accounts.
TEST_F(ProgramFirstRunTest, ASecondProgramOnATakenPortTakesAFreeOneAndSaysSo) {
  const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(holder, 0);
  const int yes = 1;
  ASSERT_EQ(::setsockopt(holder, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes), 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(::listen(holder, 8), 0);
  ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const int taken = ntohs(address.sin_port);

  seenTheGuide();
  auto o = options();
  o.port = taken;
  start(o);
  const int port = program->serverPort();
  EXPECT_NE(port, taken);
  EXPECT_TRUE(shows(err.str(), "port " + std::to_string(taken) + " is taken: the development server listens on " +
                                   "http://127.0.0.1:" + std::to_string(port)))
      << err.str();
  logInAsDemo();
  run("tap 我的");
  EXPECT_TRUE(shows(program->screen(), "13800000000")) << "the login reached the program's own server\n"
                                                       << program->screen();
  ::close(holder);
}

// Input as a terminal hands it over: its first lines, then, once the main loop has run a task posted while the
// next line was awaited (inside a wait the first lines started, if they did), the rest; then, when asked for, the
// Ctrl-C a terminal sends, once the reader has handed every line on; then the end of the input.
class InputAfterTheLoopRan : public std::streambuf {
 public:
  InputAfterTheLoopRan(platform::LoopHandle loop, std::string first, std::string rest, bool ctrlCAtTheEnd = false)
      : loop_(loop), first_(std::move(first)), rest_(std::move(rest)), ctrlCAtTheEnd_(ctrlCAtTheEnd) {}
  bool loopRan() {
    std::lock_guard lock(mutex_);
    return ran_;
  }
  // The program's reader may still be reading after "quit" (it outlives runInteractive by design): the reader
  // must see the end of the input. Bounded like the wait above.
  bool waitUntilReadToTheEnd() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return ended_; });
  }

 protected:
  int_type underflow() override {
    if (served_ == 0) {
      text_ = first_;
    } else if (served_ == 1) {
      loop_.post([this] {
        std::lock_guard lock(mutex_);
        ran_ = true;
        changed_.notify_all();
      });
      std::unique_lock lock(mutex_);
      // Bounded, so a program that does not run its loop fails the test instead of hanging it.
      changed_.wait_for(lock, std::chrono::seconds(20), [this] { return ran_; });
      text_ = rest_;
    } else {
      if (ctrlCAtTheEnd_) ::kill(::getpid(), SIGINT);
      std::lock_guard lock(mutex_);
      ended_ = true;
      changed_.notify_all();
      return traits_type::eof();
    }
    ++served_;
    setg(text_.data(), text_.data(), text_.data() + text_.size());
    return traits_type::to_int_type(text_[0]);
  }

 private:
  platform::LoopHandle loop_;
  std::string first_;
  std::string rest_;
  bool ctrlCAtTheEnd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ran_ = false;
  bool ended_ = false;
  int served_ = 0;
  std::string text_;
};

// The reader may still hold the input when runInteractive returns: it shares it, so the input outlives the test.
struct OwnedInput {
  template <typename... Args>
  explicit OwnedInput(Args&&... args) : buffer(std::forward<Args>(args)...) {}
  InputAfterTheLoopRan buffer;
  std::istream in{&buffer};
};

TEST_F(ProgramFirstRunTest, TheAppLivesWhileTheNextLineIsAwaited) {
  seenTheGuide();
  start();
  auto owned = std::make_shared<OwnedInput>(program->process().mainLoop().handle(), "screen\n", "quit\n");
  out.str("");
  program->runInteractive(std::shared_ptr<std::istream>(owned, &owned->in));
  EXPECT_TRUE(owned->buffer.loopRan());
  EXPECT_TRUE(shows(out.str(), "TabBarButton")) << "the first line ran\n" << out.str();
  EXPECT_TRUE(owned->buffer.waitUntilReadToTheEnd());
}

// What Ctrl-C and a quit typed during a wait say they dropped counts the commands among the lines typed meanwhile:
// not a comment, not a blank line. Neither runs.
TEST_F(ProgramFirstRunTest, TheCommandsTypedDuringAWaitThatDoNotRunAreCountedWithoutComments) {
  seenTheGuide();
  sigset_t maskBefore;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &maskBefore);
  struct Case {
    bool ctrlC;
    const char* said;
  };
  const std::vector<Case> cases = {
      {true, "Ctrl-C: the command waits no more, and the 1 command typed meanwhile will not run"},
      {false, "quit: the 1 command typed before it did not run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    program.reset();
    auto o = options();
    o.fast = false;
    o.terminalLines = true;
    start(o);
    // Lines typed while a wait runs (far longer than the test takes when Ctrl-C or the quit ends it, and short
    // enough to fail it when not): a command, a comment and a blank line.
    const std::string typed = std::string("screens\n# the next screen\n\n") + (c.ctrlC ? "" : "quit\n");
    auto owned = std::make_shared<OwnedInput>(program->process().mainLoop().handle(), "wait 20\n", typed, c.ctrlC);
    out.str("");
    err.str("");
    EXPECT_TRUE(program->runInteractive(std::shared_ptr<std::istream>(owned, &owned->in))) << err.str();
    EXPECT_TRUE(owned->buffer.waitUntilReadToTheEnd());
    EXPECT_TRUE(shows(err.str(), c.said)) << err.str();
    EXPECT_FALSE(shows(out.str(), "LoginViewController")) << "screens did not run\n" << out.str();
  }
  program.reset();
  ::pthread_sigmask(SIG_SETMASK, &maskBefore, nullptr);
}

// `velmo` at a terminal that stays open, as `scripts/run.sh` starts it, with "quit" typed; then the release
// program's ending. Runs in a process of its own: it ends that process.
[[noreturn]] void quitAtATerminalThatStaysOpen(std::string home) {
  int input[2];
  if (::pipe(input) != 0 || ::dup2(input[0], STDIN_FILENO) < 0) std::_Exit(3);
  // The terminal's end stays open: no end of input ever comes.
  if (::write(input[1], "quit\n", 5) != 5) std::_Exit(3);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere < 0 || ::dup2(nowhere, STDOUT_FILENO) < 0) std::_Exit(3);
  // A program that does not end is stopped, and the test sees the signal instead of the exit.
  ::alarm(60);
  std::vector<std::string> args = {"velmo", "--home", std::move(home), "--port", "0"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  const int status = velmo_app::runVelmo(static_cast<int>(argv.size()), argv.data());
  // The reader has gone back to the terminal for the next line: it holds standard input's lock.
  while (::ftrylockfile(stdin) == 0) {
    ::funlockfile(stdin);
    ::sched_yield();
  }
  velmo_app::endProcessAtOnce(status);
}

// `quit` typed at a terminal that stays open, in the program as `scripts/run.sh` builds it: the app ends and the
// process ends with it, though the reader thread still waits on standard input, holding its lock. (The
// sanitized build's main() returns instead, so the test takes the release program's ending itself.)
TEST_F(ProgramFirstRunTest, QuitEndsTheProgramWhileTheTerminalStaysOpen) {
  seenTheGuide();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(quitAtATerminalThatStaysOpen(home.string()), ::testing::ExitedWithCode(0), "");
}

// `velmo` reading from a terminal, as `scripts/run.sh` starts it, where a line past the terminal's limit is typed
// in one go: the terminal passes on its first 4095 bytes, and the program says so on standard error. Runs in a
// process of its own: standard input becomes the terminal.
[[noreturn]] void typeALongLineAtATerminal(std::string home) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::_Exit(3);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  if (terminal < 0 || ::dup2(terminal, STDIN_FILENO) < 0) std::_Exit(3);
  // Line editing on, as at a shell; no echo, so that nothing waits for the echo to be read.
  termios settings{};
  if (::tcgetattr(STDIN_FILENO, &settings) != 0) std::_Exit(3);
  settings.c_lflag |= ICANON;
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0) std::_Exit(3);
  std::string typed = "chatkit\ntype #inputBar.text ";
  for (int i = 0; i < 1400; ++i) typed += "字";
  typed += "\nquit\n";
  if (::write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) std::_Exit(3);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere < 0 || ::dup2(nowhere, STDOUT_FILENO) < 0) std::_Exit(3);
  ::alarm(120);
  std::vector<std::string> args = {"velmo", "--home", std::move(home), "--port", "0", "--fast"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  std::_Exit(velmo_app::runVelmo(static_cast<int>(argv.size()), argv.data()));
}

TEST_F(ProgramFirstRunTest, ALineCutByTheTerminalIsSaidToBeCut) {
  seenTheGuide();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(typeALongLineAtATerminal(home.string()), ::testing::ExitedWithCode(0),
              "the line reached the terminal's limit of 4095 bytes: anything typed past it was lost, and the "
              "character cut there dropped; a longer line goes through a script");
}

// Each refused before the app starts, and before the home it names is made: a start that cannot go on leaves no
// folder behind.
TEST_F(ProgramFirstRunTest, OptionsThatCannotWorkAreRefusedBeforeTheAppStarts) {
  std::ofstream(home / "file") << "not a folder";
  std::ofstream(home / "device.json") << "{\"screen\": ";
  const std::string h = home.string();
  const std::string fresh = h + "/new";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* said;
  };
  const std::vector<Case> cases = {
      {{"--home", h + "/file/velmo"}, 1, "cannot keep the app's files in"},
      {{"--home", fresh, "--script", h + "/missing.txt"}, 1, "cannot read the script"},
      {{"--home", fresh, "--device", h + "/missing.json"}, 1, "cannot read the device file"},
      {{"--home", fresh, "--device", h + "/device.json"}, 1, "bad device file"},
      {{"--home", fresh, "--server", "ftp://127.0.0.1/"}, 2, "--server takes an http:// or https:// address"},
      {{"--home", fresh, "--server", "127.0.0.1:8080"}, 2, "--server takes an http:// or https:// address"},
      // A control byte or a blank anywhere in the address, or a port that reaches nothing, fails every request.
      {{"--home", fresh, "--server", "http://ex\x1b[2Jample.com"}, 2, "--server takes an http:// or https:// address"},
      {{"--home", fresh, "--server", "http://exa mple.com"}, 2, "--server takes an http:// or https:// address"},
      {{"--home", fresh, "--server", "http://example.com/a\tb"}, 2, "--server takes an http:// or https:// address"},
      {{"--home", fresh, "--server", "http://exa\x7fmple.com"}, 2, "--server takes an http:// or https:// address"},
      {{"--home", fresh, "--server", "http://127.0.0.1:0"}, 2, "--server takes an http:// or https:// address"},
      {{"--home", fresh, "--port", "70000"}, 2, "--port takes a port number"},
      {{"--home", fresh, "--keep-going"}, 2, "--keep-going goes with --script"},
      {{"--home", fresh, "--bogus"}, 2, "unknown option --bogus"},
      // Nothing needs another bundle than the repository's.
      {{"--home", fresh, "--bundle", h}, 2, "unknown option --bundle"},
  };
  for (const auto& c : cases) {
    const auto ran = velmo_test::runVelmoAsAShellWould(c.args);
    EXPECT_EQ(ran.status, c.status) << c.args.back();
    EXPECT_TRUE(shows(ran.err, c.said)) << c.args.back() << ": " << ran.err;
    EXPECT_EQ(ran.out, "") << "the app did not start";
    EXPECT_FALSE(std::filesystem::exists(fresh)) << c.args.back() << ": the home was made";
  }
}

// The embedded server's port, given as `--port` or in the environment's VELMO_DEV_SERVER_PORT, is a port number in
// plain digits or nothing: anything else is refused before the app starts, naming where it was given, as a person
// would otherwise find the server on a port of the system's choosing.
TEST_F(ProgramFirstRunTest, APortThatIsNoPortNumberIsRefusedWhereverItIsGiven) {
  const std::string fresh = (home / "new").string();
  for (const std::string port : {"abc", "99999", "65536", "45678x", "-1", "+80", " 80", "0x50", "8080 ", ""}) {
    SCOPED_TRACE("[" + port + "]");
    auto ran = velmo_test::runVelmoAsAShellWould({"--home", fresh, "--port", port});
    EXPECT_EQ(ran.status, 2);
    const std::string given = port.empty() ? "an empty value" : "\"" + port + "\"";
    EXPECT_EQ(ran.err, "--port takes a port number from 0 to 65535 (0: any free port), not " + given + "\n");
    ::setenv("VELMO_DEV_SERVER_PORT", port.c_str(), 1);
    ran = velmo_test::runVelmoAsAShellWould({"--home", fresh});
    ::unsetenv("VELMO_DEV_SERVER_PORT");
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.err,
              "VELMO_DEV_SERVER_PORT takes a port number from 0 to 65535 (0: any free port), not " + given + "\n");
    EXPECT_EQ(ran.out, "");
    EXPECT_FALSE(std::filesystem::exists(fresh));
  }
  // The program the tests start refuses it too, and the option stands before the variable.
  ::setenv("VELMO_DEV_SERVER_PORT", "45678x", 1);
  auto o = options();
  o.port.reset();
  program = std::make_unique<velmo_app::Program>(o, out, err);
  EXPECT_FALSE(program->start());
  EXPECT_EQ(err.str(),
            "VELMO_DEV_SERVER_PORT takes a port number from 0 to 65535 (0: any free port), not \"45678x\"\n");
  program.reset();
  seenTheGuide();
  const std::string quit = (home / "quit.txt").string();
  std::ofstream(quit) << "quit\n";
  const auto ran =
      velmo_test::runVelmoAsAShellWould({"--home", home.string(), "--port", "0", "--fast", "--script", quit});
  ::unsetenv("VELMO_DEV_SERVER_PORT");
  EXPECT_EQ(ran.status, 0) << ran.err;
}

// A port at either end of the range is a port number, given as `--port` or in VELMO_DEV_SERVER_PORT: the app starts
// and its server listens, on any free port for 0; 65535 the test holds itself, as another program may, so the server
// says it is taken and listens on another.
TEST_F(ProgramFirstRunTest, APortAtEitherEndOfTheRangeIsTakenWhereverItIsGiven) {
  seenTheGuide();
  const std::string quit = (home / "quit.txt").string();
  std::ofstream(quit) << "quit\n";
  const velmo_test::HeldPort held(65535);
  for (const std::string port : {"0", "65535"}) {
    SCOPED_TRACE(port);
    const auto listens = [&](const std::string& said) {
      if (port == "0") return said.starts_with("development server: http://127.0.0.1:");
      const std::string taken = "port 65535 is taken: the development server listens on http://127.0.0.1:";
      // A port held in a way this test cannot bind beside may still let the server bind it.
      return said.starts_with(taken) || (!held.held() && said == "development server: http://127.0.0.1:65535\n");
    };
    auto ran = velmo_test::runVelmoAsAShellWould({"--home", home.string(), "--port", port, "--fast", "--script", quit});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(listens(ran.err)) << ran.err;
    ::setenv("VELMO_DEV_SERVER_PORT", port.c_str(), 1);
    ran = velmo_test::runVelmoAsAShellWould({"--home", home.string(), "--fast", "--script", quit});
    ::unsetenv("VELMO_DEV_SERVER_PORT");
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(listens(ran.err)) << ran.err;
  }
}

// VELMO_DEV_SERVER_CODE fixes the run's codes only as 4 to 8 plain digits: anything else is refused before the app
// starts, naming the variable, as a script would otherwise answer a code the server never sent.
TEST_F(ProgramFirstRunTest, AFixedCodeThatIsNoCodeIsRefusedBeforeTheAppStarts) {
  const std::string fresh = (home / "new").string();
  for (const std::string code : {"", "123", "123456789", "12a456", " 123456", "123456 ", "-12345", "１２３４"}) {
    SCOPED_TRACE("[" + code + "]");
    ::setenv("VELMO_DEV_SERVER_CODE", code.c_str(), 1);
    const auto ran = velmo_test::runVelmoAsAShellWould({"--home", fresh});
    ::unsetenv("VELMO_DEV_SERVER_CODE");
    EXPECT_EQ(ran.status, 2);
    const std::string given = code.empty() ? "an empty value" : "\"" + code + "\"";
    EXPECT_EQ(ran.err,
              "VELMO_DEV_SERVER_CODE takes the code every verification code of the run is, 4 to 8 digits, not " +
                  given + "\n");
    EXPECT_EQ(ran.out, "");
    EXPECT_FALSE(std::filesystem::exists(fresh));
  }
  // The program the tests start refuses it too.
  ::setenv("VELMO_DEV_SERVER_CODE", "12a456", 1);
  program = std::make_unique<velmo_app::Program>(options(), out, err);
  EXPECT_FALSE(program->start());
  ::unsetenv("VELMO_DEV_SERVER_CODE");
  EXPECT_EQ(
      err.str(),
      "VELMO_DEV_SERVER_CODE takes the code every verification code of the run is, 4 to 8 digits, not \"12a456\"\n");
}

// VELMO_DEV_SERVER_CODE opens the code flows to every process of the machine: at each start `velmo` says so on
// standard error, in one line after the note of where its server listens, and says nothing of it without the variable.
TEST_F(ProgramFirstRunTest, AFixedCodeIsSaidAtStartWithWhatItOpens) {
  seenTheGuide();
  const std::string quit = (home / "quit.txt").string();
  std::ofstream(quit) << "quit\n";
  const std::string said =
      "VELMO_DEV_SERVER_CODE is set: any process of this machine may ask and answer the development server's "
      "verification codes, register any number and set any number's password; never set it where others run";
  for (const bool set : {true, false}) {
    SCOPED_TRACE(set ? "set" : "not set");
    if (set) ::setenv("VELMO_DEV_SERVER_CODE", "135790", 1);
    const auto ran =
        velmo_test::runVelmoAsAShellWould({"--home", home.string(), "--port", "0", "--fast", "--script", quit});
    ::unsetenv("VELMO_DEV_SERVER_CODE");
    EXPECT_EQ(ran.status, 0) << ran.err;
    std::vector<std::string> lines;
    std::istringstream err(ran.err);
    for (std::string line; std::getline(err, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("development server: http://127.0.0.1:")) << ran.err;
    if (set) {
      ASSERT_GE(lines.size(), 2u) << ran.err;
      EXPECT_EQ(lines[1], said);
    }
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& line) { return line.find("VELMO_DEV_SERVER_CODE") != std::string::npos; }),
        set ? 1 : 0)
        << ran.err;
  }
}

// Standard output holds the screens alone, from the first on; where the development server listens is a note on
// standard error, with the others.
TEST_F(ProgramFirstRunTest, StandardOutputHoldsTheScreensAndTheServersAddressIsANote) {
  seenTheGuide();
  const std::string quit = (home / "quit.txt").string();
  std::ofstream(quit) << "quit\n";
  const auto ran =
      velmo_test::runVelmoAsAShellWould({"--home", home.string(), "--port", "0", "--fast", "--script", quit});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_TRUE(ran.out.starts_with("Window (0,0,320,568)\n")) << ran.out;
  EXPECT_FALSE(shows(ran.out, "development server")) << ran.out;
  ASSERT_TRUE(ran.err.starts_with("development server: http://127.0.0.1:")) << ran.err;
  const std::string port = ran.err.substr(std::string("development server: http://127.0.0.1:").size());
  EXPECT_TRUE(port.size() > 1 && port.back() == '\n' &&
              std::all_of(port.begin(), port.end() - 1, [](char c) { return c >= '0' && c <= '9'; }))
      << ran.err;
}

// What a person gave on the command line comes back in a refusal escaped, as a typed word does: a pasted escape
// sequence that would clear the terminal is printed, not sent to it.
TEST_F(ProgramFirstRunTest, OptionsAreNamedEscapedInTheirRefusals) {
  std::ofstream(home / "file") << "not a folder";
  const std::string h = home.string();
  const std::string clear = "\x1b[2J";
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const std::vector<Case> cases = {
      {{"--home", h, "--bogus" + clear}, "unknown option --bogus\\x1b[2J\n"},
      {{"--home", h, "--server", "ftp://" + clear}, "address, not \"ftp://\\x1b[2J\": it holds the control "},
      {{"--home", h, "--server", "http://ex" + clear + "ample.com"}, "address, not \"http://ex\\x1b[2Jample.com\": "},
      {{"--home", h, "--port", "1" + clear}, "any free port), not \"1\\x1b[2J\"\n"},
      {{"--home", h, "--script", h + "/missing" + clear},
       "cannot read the script \"" + h + "/missing\\x1b[2J\": No such file or directory\n"},
      {{"--home", h + "/file/" + clear}, "cannot keep the app's files in \"" + h + "/file/\\x1b[2J\": "},
      {{"--home", h, "--device", h + "/none" + clear},
       "cannot read the device file \"" + h + "/none\\x1b[2J\": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const auto ran = velmo_test::runVelmoAsAShellWould(c.args);
    EXPECT_NE(ran.status, 0) << c.said;
    EXPECT_TRUE(shows(ran.err, c.said)) << c.said << " in:\n" << ran.err;
    EXPECT_EQ(ran.err.find('\x1b'), std::string::npos) << ran.err;
  }
}

TEST_F(ProgramFirstRunTest, AScriptRunsWithTheConsoleLogKeptInTheContainer) {
  seenTheGuide();
  const auto script = home / "script.txt";
  std::ofstream(script) << "web /Store/Detail2?bid=1001\r\nbogus\r\nscreen\r\n";
  const std::string h = home.string();
  auto ran = velmo_test::runVelmoAsAShellWould({"--home", h, "--port", "0", "--fast", "--script", script.string()});
  EXPECT_EQ(ran.status, 1);
  EXPECT_TRUE(shows(ran.err, "script.txt:2: stopped at: bogus")) << ran.err;
  EXPECT_FALSE(shows(ran.err, "/Store/Detail2")) << "the console log is not on the terminal\n" << ran.err;

  const auto log = home / "Library" / "Logs" / "console.log";
  ASSERT_TRUE(std::filesystem::exists(log));
  EXPECT_GT(std::filesystem::file_size(log), 0u);
  EXPECT_EQ(std::filesystem::status(log).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  ran = velmo_test::runVelmoAsAShellWould(
      {"--home", h, "--port", "0", "--fast", "--keep-going", "--verbose", "--script", script.string()});
  EXPECT_EQ(ran.status, 1) << "a line failed";
  EXPECT_FALSE(shows(ran.err, "stopped at")) << ran.err;
  EXPECT_TRUE(shows(ran.out, "TabBarButton")) << "the line after the failure ran";
  EXPECT_TRUE(shows(ran.err, "/Store/Detail2")) << "the console log on the terminal too\n" << ran.err;
}

}  // namespace
