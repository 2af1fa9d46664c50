// What the chat store keeps across runs of `velmo` on one home: runs on the manual clock, each starting at the same
// moment, never give a message an earlier run's id (which would replace that message).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChatBubbles.h"
#include "ProgramFixture.h"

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

}  // namespace
