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
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ChatBubbles.h"
#include "ProgramFixture.h"
#include "Unwritable.h"
#include "VelmoThroughPipes.h"
#include "platform/storage/Database.h"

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
// third run's chat holds both. The second's was left "sending" in the store, as a run killed while it went out
// leaves it: no send of the third run carries it, so it shows failed, and the first as sent.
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
  {
    auto store = platform::storage::Database::open(home / "Documents" / "VelmoChatModel.sqlite", {});
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->execute("UPDATE Message SET sendStatus = '3', isSent = 0 WHERE msgBody = ?", {texts[1]}));
    ASSERT_EQ(store->changes(), 1);
  }
  start();
  logInAsDemo();
  openLiLeisChat();
  const std::string screen = program->screen();
  EXPECT_TRUE(velmo_test::showsSent(screen, texts[0])) << screen;
  EXPECT_TRUE(velmo_test::showsFailed(screen, texts[1])) << screen;
}

// The ids the home's kept messaging service gives the messages whose envelope says `text`: the envelope's own
// "<id>" before it.
std::set<std::string> idsSaidWith(const std::filesystem::path& home, const std::string& text) {
  std::set<std::string> ids;
  for (const char* kept : {"messaging.json", "messaging.journal"}) {
    std::ifstream file(home / "DevServer" / kept);
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (size_t at = content.find(text); at != std::string::npos; at = content.find(text, at + 1)) {
      const size_t id = content.rfind("<id>", at);
      if (id != std::string::npos) ids.insert(content.substr(id + 4, content.find("</id>", id) - id - 4));
    }
  }
  return ids;
}

// Two runs on the manual clock say three texts in the merchant's room, each from a fresh login, so at the same
// moments of their clocks. The first deletes its newest on the phone; no text of the second takes an id of the
// first's, deleted or not: the service holds six messages with six ids, and the second's show sent.
TEST_F(ProgramChatStoreTest, AnIdOnceGivenIsNeverGivenAgainDeletedOrNot) {
  const std::vector<std::vector<std::string>> runs = {{"第一次先说的", "第一次再说的", "第一次要删的"},
                                                      {"第二次先说的", "第二次再说的", "第二次又说的"}};
  for (const auto& texts : runs) {
    start();
    logInAsDemo();
    run("tap 商家");
    run("tap #business.chat");
    run("wait 2");
    for (const auto& text : texts) {
      run("type #inputBar.text " + text);
      run("return #inputBar.text");
    }
    run("wait 1");
    if (&texts == &runs.front()) {
      run("longpress " + texts.back());
      run("menu 删除");
      ASSERT_FALSE(shows(program->screen(), texts.back())) << program->screen();
      run("back");
      logOut();
    }
  }
  const std::string screen = program->screen();
  program.reset();
  std::set<std::string> all;
  size_t said = 0;
  for (const auto& texts : runs) {
    for (const auto& text : texts) {
      if (&texts == &runs.back()) {
        EXPECT_TRUE(velmo_test::showsSent(screen, text)) << text << "\n" << screen;
      }
      const auto ids = idsSaidWith(home, text);
      EXPECT_EQ(ids.size(), 1u) << text;
      said += ids.size();
      all.insert(ids.begin(), ids.end());
    }
  }
  EXPECT_EQ(all.size(), said) << "one id for two messages";
}

// The chat store's files, and the development server's in the same home, made unwritable while `velmo` runs. The
// store maps no shared index of its write-ahead log, whose pages end the program with SIGBUS once written after
// that (a release build died so opening a chat or sending); this build would not, so the test looks at what the
// program maps. The chat opened again then shows its history, a text sent there shows failed and says why, the
// room the person then opens for the first time says why it cannot open, `quit` ends `velmo` as always (status 0,
// not a signal), and the next launch shows the text sent before.
TEST_F(ProgramChatStoreTest, AHomeMadeUnwritableMidRunStillEndsAtQuitAndTheNextLaunchHasWhatWasSent) {
  const std::string text = "变成只读之前发出的话";
  const std::string refused = "变成只读之后说的话";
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
    std::ifstream mapsFile("/proc/" + std::to_string(velmo.pid()) + "/maps");
    const std::string maps((std::istreambuf_iterator<char>(mapsFile)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(maps.empty());
    EXPECT_EQ(maps.find("VelmoChatModel.sqlite-shm"), std::string::npos) << maps;
    EXPECT_FALSE(std::filesystem::exists(home / "Documents" / "VelmoChatModel.sqlite-shm"));

    const velmo_test::Unwritable unwritable({home / "Documents", home / "DevServer"});
    if (!unwritable.refused().empty()) {
      GTEST_SKIP() << "this machine does not let the test make a file immutable (" << unwritable.refused()
                   << "); it needs CAP_LINUX_IMMUTABLE and a file system with the flag";
    }
    for (const char* line : {"back", "back", "open FriendListViewController", "wait 2", "tap 李雷", "wait 2",
                             "tap #friendInfo.send", "wait 2"}) {
      velmo.typeLine(line);
    }
    velmo.typeLine("type #inputBar.text " + refused);
    velmo.typeLine("return #inputBar.text");
    velmo.typeLine("wait 1");
    velmo.typeLine("screen");
    velmo.typeLine("tap #chatRoom.settings");
    ASSERT_TRUE(velmo.waitFor("\"聊天设置\"")) << velmo.printed();
    EXPECT_TRUE(velmo_test::showsSent(velmo.printed(), text)) << velmo.printed();
    EXPECT_TRUE(velmo_test::showsFailed(velmo.printed(), refused)) << velmo.printed();
    EXPECT_TRUE(shows(velmo.printed(), "\"聊天记录保存失败，请检查手机存储空间\"")) << velmo.printed();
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
  EXPECT_FALSE(velmo_test::showsSent(screen, refused)) << screen;
}

}  // namespace
