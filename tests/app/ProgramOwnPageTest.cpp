#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ProgramFixture.h"
#include "app/Program.h"
#include "platform/fs/FileManager.h"

namespace {

// The `velmo` program's own page for the demo account: the header and rows, the profile editor, and a nickname
// and signature changed in one run that the next run on the same container still shows.
class ProgramOwnPageTest : public velmo_test::ProgramFixture {
 protected:
  ProgramOwnPageTest() { seenTheGuide(); }

  std::filesystem::path consoleLog() const { return home / "Library" / "Logs" / "console.log"; }
  size_t logSize() const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(consoleLog(), ec);
    return ec ? 0 : static_cast<size_t>(size);
  }
  // What the console log holds since `from` of its bytes.
  std::string loggedSince(size_t from) const {
    const std::string log = platform::fs::readFile(consoleLog()).value_or("");
    return from < log.size() ? log.substr(from) : std::string();
  }
  // The own page header's avatar line as the screen prints it.
  static std::string headerAvatar(const std::string& printed) {
    const size_t at = printed.find("RoundImageView (20,40,70,70)");
    return at == std::string::npos ? std::string() : printed.substr(at, printed.find('\n', at) - at);
  }
};

TEST_F(ProgramOwnPageTest, TheDemoAccountEditsItsProfileAndSeesItAfterARestart) {
  start();
  std::string printed = run("tap 我的");
  EXPECT_TRUE(shows(printed, "\"收藏的店铺\"")) << printed;
  EXPECT_TRUE(shows(printed, "\"我的礼券\"")) << printed;
  printed = run("tap 收藏的店铺");
  EXPECT_TRUE(shows(printed, "#login.phone")) << "logged out, a row opens the login\n" << printed;
  run("type #login.phone 13800000000");
  run("type #login.password velmo2026");
  run("tap #login.submit");
  run("wait 5");
  printed = run("tap 我的");
  EXPECT_TRUE(shows(printed, "\"账号:13800000000\"")) << printed;
  // The page lies between the navigation bar and the tab bar as the other tabs' do, the list filling it.
  EXPECT_TRUE(shows(printed, "      View (0,64,320,455)\n        RefreshTableView (0,0,320,455) #me.list\n"))
      << printed;
  EXPECT_TRUE(shows(printed, "\"小维\"")) << printed;

  printed = run("tap #me.head");
  EXPECT_TRUE(shows(printed, "\"个人信息\"")) << printed;
  run("tap 昵称");
  run("type #input.field 维墨小维");
  run("tap 确定");
  run("wait 2");
  run("tap 签名");
  run("type #input.text 周末一起喝咖啡");
  run("tap 确定");
  run("wait 2");
  printed = run("screen");
  EXPECT_TRUE(shows(printed, "\"维墨小维\"")) << printed;
  EXPECT_TRUE(shows(printed, "\"周末一起喝咖啡\"")) << printed;
  run("back");
  printed = run("tap #me.settings");
  EXPECT_TRUE(shows(printed, "\"关于维墨\"")) << "the bar button opens the settings\n" << printed;

  program.reset();
  start();
  run("wait 5");
  printed = run("tap 我的");
  ASSERT_TRUE(waitForScreen("\"维墨小维\"")) << program->screen();
  printed = run("tap #me.head");
  EXPECT_TRUE(shows(printed, "\"周末一起喝咖啡\"")) << printed;
}

// An account registered with a photo, the demo account logged in the next run, and a third run that starts with the
// demo account: the registered account logged in from the login screen has its avatar asked of this run's server and
// drawn in the own page's header by the time the page shows again, as a login at launch has it.
// The points screen 商城 shows the account's 墨币 as it comes, the figure the own page shows, without the history
// being opened first; a guest is asked to log in.
TEST_F(ProgramOwnPageTest, TheShopShowsTheAccountsPointsAsItComes) {
  start();
  std::string shop = run("open IntegralViewController");
  EXPECT_TRUE(shows(shop, "\"登录账户\"")) << shop;
  run("back");
  logInAsDemo();
  const std::string own = run("tap 我的");
  EXPECT_TRUE(shows(own, "\"60\" #me.points")) << own;
  shop = run("open IntegralViewController");
  EXPECT_TRUE(shows(shop, "\"当前墨币：60\"")) << shop;
  run("back");
  // The next run, logged in by itself, the same.
  program.reset();
  start();
  run("tap 我的");
  shop = run("open IntegralViewController");
  EXPECT_TRUE(shows(shop, "\"当前墨币：60\"")) << shop;
}

TEST_F(ProgramOwnPageTest, ALoginFromTheLoginScreenDrawsTheAccountsAvatarInTheHeader) {
  start();
  registerNumber("13900000001", "新朋友", "secret1", "portrait.png");
  ASSERT_TRUE(waitForScreen("\"账号:13900000001\"")) << program->screen();

  program.reset();
  start();
  ASSERT_TRUE(waitForScreen("登录成功")) << program->screen();
  logInAsDemo();
  ASSERT_EQ(loggedInId(), "u-1001");

  program.reset();
  const size_t from = logSize();
  start();
  ASSERT_TRUE(waitForScreen("登录成功")) << program->screen();
  ASSERT_EQ(loggedInId(), "u-1001");
  std::string printed = run("tap 我的");
  EXPECT_TRUE(shows(headerAvatar(printed), "[img_head_mr2]")) << "the demo account has no avatar\n" << printed;
  run("open LoginViewController");
  submitLogin("13900000001", "secret1");
  printed = run("wait 5");
  ASSERT_TRUE(shows(printed, "\"账号:13900000001\"")) << printed;
  EXPECT_NE(headerAvatar(printed), "") << printed;
  EXPECT_FALSE(shows(headerAvatar(printed), "[img_head_mr2]")) << "its avatar, not the placeholder\n" << printed;
  const std::string now = "GET http://127.0.0.1:" + std::to_string(program->serverPort()) + "/avatar/u-5001/";
  EXPECT_TRUE(shows(loggedSince(from), now)) << "asked of this run's server\n" << loggedSince(from);
}

}  // namespace
