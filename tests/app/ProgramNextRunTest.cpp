// What a person did in one run of `velmo` that the next run on the same container still has: the account
// registered (under an id of its own), the password set through "忘记密码?", a friend who accepted, a single chat
// and the room with what was said there, the merchants followed, what the phone stored from a server on another
// port; and a quit at once after a launch that logs in.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "app/Program.h"
#include "app/ProgramParts.h"
#include "chat/ChatBaseViewController.h"
#include "chatkit/XHMessageModel.h"
#include "devserver/DevServer.h"
#include "merchants/WiFiBusinessManager.h"
#include "platform/fs/FileManager.h"
#include "platform/runtime/Process.h"
#include "platform/ui/NavigationController.h"
#include "support/HeldDerivation.h"
#include "support/HeldPort.h"

namespace {

using velmo_app::Outcome;

class ProgramNextRunTest : public velmo_test::ProgramFixture {
 protected:
  explicit ProgramNextRunTest(bool guideSeen = true) {
    if (guideSeen) seenTheGuide();
  }

  // A login with a password the number no longer has is refused; the login screen is left.
  void expectRefusedWith(const std::string& phone, const std::string& password) {
    logInWith(phone, password);
    EXPECT_TRUE(waitForScreen("手机号或密码错误")) << "the old password\n" << program->screen();
    run("wait 3");
    run("back");
  }

  // The ids of the messages the chat on screen lists, in its order; empty when no chat is on screen.
  std::vector<std::string> chatShows() {
    platform::Process::Scope in(program->process());
    std::vector<std::string> ids;
    auto chat = std::dynamic_pointer_cast<ChatBaseViewController>(velmo_app::currentStack()->topViewController());
    if (!chat) return ids;
    for (const auto& message : chat->messages()) ids.push_back(message->msgId());
    return ids;
  }
  // The ids of the messages the business tab's strip rolls through.
  std::vector<std::string> stripRolls() {
    platform::Process::Scope in(program->process());
    std::vector<std::string> ids;
    for (const auto& message : WiFiBusinessManager::shareInstance().chatList())
      ids.push_back(message.msgId.value_or(""));
    return ids;
  }
  static std::vector<std::string> sorted(std::vector<std::string> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // Runs the program a little at a time until the strip holds that many messages.
  bool waitForStrip(size_t count) {
    for (int turn = 0; turn < 100; ++turn) {
      if (stripRolls().size() == count) return true;
      program->wait(0.2);
    }
    return false;
  }
};

// Mia's single chat of an earlier run opens from the 私信 page with its history, and her next message lands in
// the same row: the messaging service kept the conversation's id with the rest of the world.
TEST_F(ProgramNextRunTest, AChatOfAnEarlierRunOpensFromTheListAndTakesTheNextMessage) {
  start();
  logInAsDemo();
  ASSERT_TRUE(shows(run("peer u-2002 say me 你好，我到店里了"), "u-2002 sent in "));

  program.reset();
  start();
  ASSERT_TRUE(waitForScreen("登录成功")) << program->screen();
  run("tap 消息");
  run("tap 私信");
  ASSERT_TRUE(waitForScreen("\"Mia\"")) << program->screen();
  std::string printed = run("tap Mia");
  printed += run("wait 2");
  EXPECT_FALSE(shows(printed, "服务端异常")) << printed;
  EXPECT_TRUE(shows(printed, "\"你好，我到店里了\"")) << "the chat with its history\n" << printed;
  run("back");
  printed = run("peer u-2002 say me 第二杯半价吗");
  printed += run("wait 1");
  std::string rows = printed.substr(printed.rfind("Window ("));
  size_t miaRows = 0;
  for (size_t at = rows.find("\"Mia\""); at != std::string::npos; at = rows.find("\"Mia\"", at + 1)) ++miaRows;
  EXPECT_EQ(miaRows, 1u) << "one row for the one chat\n" << rows;
  EXPECT_TRUE(shows(rows, "第二杯半价吗")) << rows;
  printed = run("tap Mia");
  printed += run("wait 2");
  for (const char* said : {"\"你好，我到店里了\"", "\"第二杯半价吗\""})
    EXPECT_TRUE(shows(printed, said)) << said << printed;
}

// A phone that joins the room receives its recent history: on a fresh phone the room shows the demo world's five
// messages the strip rolls, and in the next run, where the room kept what the person wrote there, the room and the
// strip agree again, each message once. What the person wrote comes after the room's history, in this run and the
// next, on the manual clock too, whose day is earlier in the year than the day the demo world's history is written
// on.
TEST_F(ProgramNextRunTest, TheRoomShowsWhatTheStripRollsOnAFreshPhoneAndInTheNextRun) {
  start();
  logInAsDemo();
  run("tap 商家");
  ASSERT_TRUE(waitForStrip(5)) << program->screen();
  run("tap #business.chat");
  run("wait 2");
  EXPECT_EQ(sorted(chatShows()), sorted(stripRolls()));
  run("type #inputBar.text 今天有什么推荐？");
  run("return #inputBar.text");
  run("wait 1");
  ASSERT_EQ(chatShows().size(), 6u);
  const std::string written = chatShows().back();
  const auto history = stripRolls();
  ASSERT_EQ(std::count(history.begin(), history.end(), written), 0) << "not one of the history";
  run("back");

  program.reset();
  start();
  ASSERT_TRUE(waitForScreen("登录成功")) << program->screen();
  ASSERT_TRUE(waitForStrip(6)) << "the strip rolls what the room kept\n" << program->screen();
  run("tap #business.chat");
  run("wait 2");
  const auto shown = chatShows();
  EXPECT_EQ(sorted(shown), sorted(stripRolls()));
  auto once = sorted(shown);
  EXPECT_EQ(std::unique(once.begin(), once.end()), once.end()) << "nothing doubled";
  EXPECT_EQ(shown.size(), 6u);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), written) << "what the person wrote comes after the room's history";
}

// A merchant followed in one run is still followed in the next: the list of followed merchants holds it and the
// merchant's count of followers is the one the follow made.
TEST_F(ProgramNextRunTest, AFollowedMerchantIsStillFollowedInTheNextRun) {
  start();
  logInAsDemo();
  run("tap 商家");
  ASSERT_TRUE(waitForScreen("#business.favorite")) << program->screen();
  run("tap #business.favorite");
  ASSERT_TRUE(waitForScreen("\"已收藏\"")) << program->screen();
  ASSERT_TRUE(shows(program->screen(), "\"57\"")) << program->screen();

  program.reset();
  start();
  ASSERT_TRUE(waitForScreen("登录成功")) << program->screen();
  EXPECT_TRUE(waitForScreen("\"已收藏\"")) << program->screen();
  EXPECT_TRUE(shows(program->screen(), "\"57\"")) << program->screen();
  run("tap 我的");
  run("open AttentionBusinessListViewController");
  run("wait 2");
  const std::string list = program->screen();
  EXPECT_TRUE(shows(list, "\"Velmo咖啡(科技园店)\"")) << list;
  EXPECT_FALSE(shows(list, "您还没有收藏店铺")) << list;
}

// A `quit` typed at once after a launch whose automatic login sends a kept password waits for no derivation of its
// hash: the program ends while the derivation is held.
TEST_F(ProgramNextRunTest, AQuitAtOnceAfterALaunchThatLogsInWaitsForNoPasswordDerivation) {
  start();
  setANewPasswordAndLogIn("13800000000", "fresh-pass");
  ASSERT_EQ(loggedInId(), "u-1001");
  program.reset();

  velmo_test::HeldDerivation held;
  start();
  ASSERT_TRUE(held.waitUntilHeld()) << "the launch's automatic login sends the kept password";
  const bool stillHeld = held.whileHeld([&] {
    EXPECT_EQ(program->execute("quit"), Outcome::Quit);
    program.reset();
  });
  EXPECT_TRUE(stillHeld) << "the program's end waited for the derivation";
}

TEST_F(ProgramNextRunTest, ARegisteredAccountAndANewPasswordLogInInTheNextRun) {
  start();
  registerNumber("13900000001", "新朋友", "secret1");
  // The new account has an id of its own: Mia, of the demo world, keeps hers.
  EXPECT_EQ(loggedInId(), "u-5001");
  std::string listed = run("users");
  EXPECT_TRUE(shows(listed, "  u-5001  新朋友  13900000001\n")) << listed;
  EXPECT_TRUE(shows(listed, "  u-2002  Mia  13900000108\n")) << listed;

  setANewPasswordAndLogIn("13900000001", "fresh-pass");
  ASSERT_EQ(loggedInId(), "u-5001");
  EXPECT_FALSE(shows(program->screen(), "下线通知")) << "the same phone logging in again is not elsewhere";

  // The next run logs the phone's account in by itself, with the password it keeps.
  program.reset();
  start();
  ASSERT_TRUE(waitForScreen("登录成功")) << program->screen();
  EXPECT_FALSE(shows(program->screen(), "登录失败"));
  EXPECT_EQ(loggedInId(), "u-5001");

  logOut();
  expectRefusedWith("13900000001", "secret1");
  // The README's login still opens the demo account.
  logInWith("13800000000", "velmo2026");
  run("wait 5");
  EXPECT_EQ(loggedInId(), "u-1001");
  logOut();
  logInWith("13900000001", "fresh-pass");
  run("wait 5");
  EXPECT_EQ(loggedInId(), "u-5001");
  listed = run("users");
  EXPECT_TRUE(shows(listed, "  u-5001  新朋友  13900000001\n")) << "the id stays the account's\n" << listed;
}

// As the README says where it explains the demo code: a number that has an account registers again without a word,
// as the same account (its id) with the nickname and password typed now, which the tour's second run on the same
// home relies on; the old password no longer opens it. The demo world's own numbers stay taken.
TEST_F(ProgramNextRunTest, ANumberRegisteredAgainIsTheSameAccountWithTheNewNicknameAndPassword) {
  start();
  registerNumber("13900000001", "新朋友", "secret1");
  ASSERT_EQ(loggedInId(), "u-5001");
  logOut();
  // The number's next code comes a minute after its last, as the register screen counts down.
  run("wait 60");
  registerNumber("13900000001", "老朋友", "secret2");
  EXPECT_EQ(loggedInId(), "u-5001");
  const std::string listed = run("users");
  EXPECT_TRUE(shows(listed, "  u-5001  老朋友  13900000001\n")) << listed;
  EXPECT_FALSE(shows(listed, "新朋友")) << listed;
  logOut();
  expectRefusedWith("13900000001", "secret1");
  logInWith("13900000001", "secret2");
  run("wait 5");
  EXPECT_EQ(loggedInId(), "u-5001");

  logOut();
  run("tap 我的");
  run("open LoginViewController");
  run("tap 注册");
  run("type #register.phone 13800000000");
  const std::string printed = run("tap #register.getCode");
  EXPECT_TRUE(shows(printed + program->screen(), "该手机号已注册")) << printed;
}

// 王芳 accepts the request the phone sent: the friends list, the card and the forward picker then have her, as
// the inbox says, and so does the next run.
TEST_F(ProgramNextRunTest, AFriendWhoAcceptsIsAFriendEverywhereAndInTheNextRun) {
  start();
  logInAsDemo();
  run("open FriendListViewController");
  ASSERT_TRUE(waitForScreen("\"李雷\"")) << program->screen();
  // Nobody accepts a request that was never sent.
  run("peer u-3007 friend -1", Outcome::Failed);
  EXPECT_TRUE(shows(err.str(), "好友请求不存在")) << err.str();

  run("tap #friends.add");
  run("type #addFriend.phone 13900000107");
  run("tap 查找");
  ASSERT_TRUE(waitForScreen("#friendInfo.add")) << program->screen();
  run("tap 加好友");
  run("type #input.field 我是小维");
  run("tap 发送");
  run("wait 2");
  EXPECT_TRUE(shows(run("peer u-3007 friend -1"), "u-3007 sent in "));
  run("back");
  run("back");
  run("wait 2");
  // The list reloaded from the server files her under W.
  std::string printed = run("screen");
  EXPECT_TRUE(shows(printed, "\"# A L M T W\"")) << printed;
  run("swipe up");
  printed = run("tap 王芳");
  printed += run("wait 2");
  EXPECT_TRUE(shows(printed, "#friendInfo.send")) << printed;
  EXPECT_FALSE(shows(printed, "#friendInfo.add")) << "a friend's card offers no request\n" << printed;
  run("back");
  run("back");

  // The forward picker offers her.
  run("tap 商家");
  run("tap #business.chat");
  run("wait 2");
  run("type #inputBar.text 一起来喝咖啡吧");
  run("return #inputBar.text");
  run("wait 1");
  run("longpress 一起来喝咖啡吧");
  printed = run("menu 转发");
  printed += run("swipe up");
  EXPECT_TRUE(shows(printed, "\"王芳\"")) << printed;
  run("tap 王芳");
  run("wait 2");

  program.reset();
  start();
  ASSERT_TRUE(waitForScreen("登录成功")) << program->screen();
  run("tap 我的");
  run("open FriendListViewController");
  run("wait 2");
  printed = run("swipe up");
  EXPECT_TRUE(shows(printed, "\"王芳\"")) << printed;
  EXPECT_FALSE(shows(run("peer u-3007 friend 0 再加一次", Outcome::Failed), "sent in"));
  EXPECT_TRUE(shows(err.str(), "你们已经是好友了")) << err.str();
}

// The server's folder in the home is treated as the container's own folders are: one that is a link to a folder
// outside is set aside at launch, and the accounts kept outside are neither taken nor changed.
TEST_F(ProgramNextRunTest, AServerFolderThatIsALinkOutsideIsSetAsideAndWhatItHoldsIsNotTaken) {
  const auto outside = home.parent_path() / (home.filename().string() + "-outside");
  std::filesystem::create_directories(outside);
  std::filesystem::permissions(outside, std::filesystem::perms(0755));
  const std::string salt = "0123456789abcdef";
  unsigned char hash[32];
  ASSERT_EQ(PKCS5_PBKDF2_HMAC("secret1", 7, reinterpret_cast<const unsigned char*>(salt.data()), 16, 1, EVP_sha256(),
                              sizeof hash, hash),
            1);
  std::string saltHex, hashHex;
  for (unsigned char byte : salt) saltHex += "0123456789abcdef"[byte >> 4], saltHex += "0123456789abcdef"[byte & 15];
  for (unsigned char byte : hash) hashHex += "0123456789abcdef"[byte >> 4], hashHex += "0123456789abcdef"[byte & 15];
  const std::string kept = R"({"13900000051": {"userId": "u-7777", "nickName": "外面的人", "password": {)"
                           R"("scheme": "pbkdf2-sha256", "rounds": 1, "salt": ")" +
                           saltHex + R"(", "hash": ")" + hashHex + R"("}}})";
  std::ofstream(outside / "profiles.json") << kept;
  std::filesystem::permissions(outside / "profiles.json", std::filesystem::perms(0644));
  std::filesystem::create_directory_symlink(outside, home / "DevServer");

  start();
  const std::string listed = run("users");
  EXPECT_FALSE(shows(listed, "u-7777")) << listed;
  logInWith("13900000051", "secret1");
  run("wait 3");
  EXPECT_EQ(loggedInId(), "");
  program.reset();

  std::ifstream logged(home / "Library" / "Logs" / "console.log");
  const std::string log((std::istreambuf_iterator<char>(logged)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(shows(log, "container folder DevServer is not a folder; kept as DevServer.damaged")) << log;
  EXPECT_TRUE(std::filesystem::is_symlink(home / "DevServer.damaged"));
  std::ifstream still(outside / "profiles.json");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(still)), std::istreambuf_iterator<char>()), kept);
  EXPECT_EQ(std::filesystem::status(outside).permissions(), std::filesystem::perms(0755));
  EXPECT_EQ(std::filesystem::status(outside / "profiles.json").permissions(), std::filesystem::perms(0644));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), std::filesystem::directory_iterator()), 1);
  std::filesystem::remove_all(outside);
}

// A next run on another port than the run whose server handed out what the phone stored: another program holds
// the last run's port, or `--port 0` gives every run its own. The notice page the phone keeps the address of opens
// for the logged-in reader, the room's avatars are fetched from this run's server, once however often the strip
// rolls, and nothing goes to the port the last run had.
class ProgramNextRunOnAnotherPortTest : public ProgramNextRunTest, public ::testing::WithParamInterface<bool> {
 protected:
  // A first launch, which the notices come to.
  ProgramNextRunOnAnotherPortTest() : ProgramNextRunTest(false) {}
  // The requests the console log has, since `from` of its bytes, that name the address.
  size_t logged(size_t from, const std::string& address) const {
    const std::string log = platform::fs::readFile(home / "Library" / "Logs" / "console.log").value_or("");
    size_t count = 0;
    for (size_t at = log.find(address, from); at != std::string::npos; at = log.find(address, at + 1)) ++count;
    return count;
  }
  size_t logSize() const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(home / "Library" / "Logs" / "console.log", ec);
    return ec ? 0 : static_cast<size_t>(size);
  }
  // Opens the pushed notice from the 消息 tab: what its page prints.
  std::string openTheNotice() {
    run("tap 消息");
    run("tap 通知");
    run("wait 5");
    EXPECT_TRUE(waitForScreen("周末咖啡买一送一")) << program->screen();
    std::string printed = run("tap 周末咖啡买一送一");
    printed += run("wait 2");
    printed += run("page");
    run("back");
    return printed;
  }
};

TEST_P(ProgramNextRunOnAnotherPortTest, WhatTheLastRunStoredReachesThisRunsServer) {
  start();
  for (const char* command : {"swipe left", "swipe left", "tap #guide.start"}) run(command);
  logInAsDemo();
  ASSERT_TRUE(shows(openTheNotice(), "阅读领墨币")) << "the page for a logged-in reader";
  run("tap 商家");
  ASSERT_TRUE(waitForStrip(5)) << program->screen();
  run("tap #business.chat");
  run("wait 2");
  run("back");
  const int lastPort = program->serverPort();
  program.reset();

  std::optional<velmo_test::HeldPort> held;
  auto o = options();
  if (GetParam()) {
    held.emplace(lastPort);
    ASSERT_TRUE(held->held());
    o.port = lastPort;
  }
  const size_t from = logSize();
  start(o);
  const std::string now = "http://127.0.0.1:" + std::to_string(program->serverPort());
  ASSERT_NE(program->serverPort(), lastPort);
  if (held) {
    // What standard error says of the taken port is what follows: the stored page loads from this run's server.
    EXPECT_TRUE(shows(err.str(), "port " + std::to_string(lastPort) + " is taken: the development server listens on " +
                                     now +
                                     " (what the phone stored from an earlier run's server, a notice's page or a "
                                     "chat's photo, loads from this one)\n"))
        << err.str();
  }
  ASSERT_TRUE(waitForScreen("登录成功")) << program->screen();
  const std::string page = openTheNotice();
  EXPECT_FALSE(shows(page, "加载异常")) << page;
  EXPECT_TRUE(shows(page, "阅读领墨币")) << "the page knows the reader: the login token went with it\n" << page;
  EXPECT_EQ(logged(from, "GET " + now + "/msg/details/3?t=***"), 1u);

  run("tap 商家");
  ASSERT_TRUE(waitForStrip(5)) << program->screen();
  run("wait 6");
  const std::string avatar = "GET " + now + "/img/user-2001.png";
  const size_t fetched = logged(from, avatar);
  EXPECT_GE(fetched, 1u) << "the strip's avatar comes from this run's server";
  run("wait 15");
  EXPECT_EQ(logged(from, avatar), fetched) << "and is not asked for again at each roll";
  run("tap #business.chat");
  run("wait 2");
  for (const char* face : {"/img/user-1002.png", "/img/user-2003.png"}) {
    EXPECT_GE(logged(from, "GET " + now + face), 1u) << face;
  }
  EXPECT_EQ(logged(from, "127.0.0.1:" + std::to_string(lastPort) + "/"), 0u) << "nothing asked of the last port";
  if (held) {
    EXPECT_FALSE(held->reached()) << "nothing came to the program that holds it now";
  }
}

INSTANTIATE_TEST_SUITE_P(HeldOrAnyFreePort, ProgramNextRunOnAnotherPortTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "LastPortHeld" : "AnyFreePort"; });

}  // namespace
