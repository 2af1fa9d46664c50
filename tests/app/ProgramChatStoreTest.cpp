// What the chat store keeps across runs of `velmo` on one home: runs on the manual clock, each starting at the same
// moment, never give a message an earlier run's id (which would replace that message), and a home that can no
// longer be written while `velmo` runs leaves it to end at `quit` as it always does, with what was sent before in
// the next launch.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ChatBubbles.h"
#include "ProgramFixture.h"
#include "Unwritable.h"
#include "VelmoThroughPipes.h"

namespace {

class ProgramChatStoreTest : public velmo_test::ProgramFixture {
 protected:
  ProgramChatStoreTest() { seenTheGuide(); }

  // The demo account's single chat with 李雷, opened from the account's friends.
  void openLiLeisChat() {
    run("open FriendListViewController");
    ASSERT_TRUE(waitForScreen("\"李雷\"")) << program->screen();
    run("tap 李雷");
    ASSERT_TRUE(waitForScreen("\"详细资料\"")) << program->screen();
    run("tap #friendInfo.send");
    ASSERT_TRUE(waitForScreen("#chatRoom.settings")) << program->screen();
  }
  void say(const std::string& text) {
    run("type #inputBar.text " + text);
    run("return #inputBar.text");
    run("wait 1");
  }
};

// Two runs on the manual clock say a text to 李雷 at the same moment of their clocks, each from a fresh login; the
// third run's chat holds both, as sent.
TEST_F(ProgramChatStoreTest, TwoRunsOnTheManualClockEachKeepTheTextTheySent) {
  const std::vector<std::string> texts = {"第一次运行说的话", "第二次运行说的话"};
  for (const auto& text : texts) {
    start();
    logInAsDemo();
    openLiLeisChat();
    say(text);
    EXPECT_TRUE(velmo_test::showsSent(program->screen(), text)) << program->screen();
    // The chat stands right on the tab's own screen.
    run("back");
    logOut();
    program.reset();
  }
  start();
  logInAsDemo();
  openLiLeisChat();
  const std::string screen = program->screen();
  for (const auto& text : texts) EXPECT_TRUE(velmo_test::showsSent(screen, text)) << text << "\n" << screen;
}

// The chat store's files, and the development server's in the same home, made unwritable while `velmo` runs: the
// room the person then opens for the first time says why it cannot open, `quit` ends `velmo` as always (status 0,
// not a signal: the store's close leaves its write-ahead log to the next launch rather than write through its
// mapped index), and the next launch shows the text sent before.
TEST_F(ProgramChatStoreTest, AHomeMadeUnwritableMidRunStillEndsAtQuitAndTheNextLaunchHasWhatWasSent) {
  const std::string text = "变成只读之前发出的话";
  {
    velmo_test::VelmoThroughPipes velmo(home);
    ASSERT_TRUE(velmo.started());
    ASSERT_TRUE(velmo.waitFor("TabBarButton")) << velmo.printed();
    for (const char* line :
         {"tap 我的", "open LoginViewController", "type #login.phone 13800000000", "type #login.password velmo2026",
          "tap #login.submit", "wait 5", "open FriendListViewController", "wait 2", "tap 李雷", "wait 2",
          "tap #friendInfo.send", "wait 2"}) {
      velmo.typeLine(line);
    }
    velmo.typeLine("type #inputBar.text " + text);
    velmo.typeLine("return #inputBar.text");
    velmo.typeLine("wait 1");
    // Lines run one after the other: once the settings show, the text's save and send have reported back.
    velmo.typeLine("tap #chatRoom.settings");
    ASSERT_TRUE(velmo.waitFor("\"聊天设置\"")) << velmo.printed();
    ASSERT_FALSE(velmo_test::showsFailed(velmo.printed(), text)) << velmo.printed();

    const velmo_test::Unwritable unwritable({home / "Documents", home / "DevServer"});
    if (!unwritable.refused().empty()) {
      GTEST_SKIP() << "this machine does not let the test make a file immutable (" << unwritable.refused()
                   << "); it needs CAP_LINUX_IMMUTABLE and a file system with the flag";
    }
    for (const char* line : {"back", "back", "back", "back", "tap 商家", "tap #business.chat", "wait 3"}) {
      velmo.typeLine(line);
    }
    velmo.typeLine("quit");
    const auto status = velmo.waitForStatus(std::chrono::seconds(60));
    ASSERT_TRUE(status) << velmo.printed();
    EXPECT_FALSE(WIFSIGNALED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n" << velmo.printed();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << velmo.printed();
    EXPECT_TRUE(shows(velmo.printed(), "\"服务端无法保存您的加入，暂时不能进入热聊，请您稍后再试\""))
        << velmo.printed();
  }

  start();
  run("wait 3");
  openLiLeisChat();
  const std::string screen = program->screen();
  EXPECT_TRUE(velmo_test::showsSent(screen, text)) << screen;
}

}  // namespace
