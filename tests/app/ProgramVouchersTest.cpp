#include <gtest/gtest.h>

#include <string>

#include "ProgramFixture.h"
#include "app/Program.h"

namespace {

// The `velmo` program's vouchers, followed merchants and the other new-password form, run by script against its
// embedded development server: the demo account's vouchers from the merchant page's 我的礼券 link, in both
// tabs, and the demo merchant in the followed list once the page has followed it.
class ProgramVouchersTest : public velmo_test::ProgramFixture {
 protected:
  ProgramVouchersTest() { seenTheGuide(); }
};

TEST_F(ProgramVouchersTest, TheDemoAccountsVouchersAndTheMerchantItFollows) {
  start();
  logInAsDemo(3);
  ASSERT_FALSE(shows(program->screen(), "用户登录")) << program->screen();

  run("web /Store/Detail2?bid=1001");
  ASSERT_TRUE(waitForScreen("\"Velmo咖啡(科技园店)\"")) << program->screen();
  run("link 收藏");
  run("wait 1");
  std::string printed = run("page");
  ASSERT_TRUE(shows(printed, "已收藏")) << printed;
  run("link 我的礼券");
  ASSERT_TRUE(waitForScreen("\"拿铁第二杯半价\"")) << program->screen();
  std::string screen = program->screen();
  for (const char* text : {"\"我的礼券\"", "\"当前\"", "\"历史\"", "\"全场8折券\"", "[img_lq]", "[img_lq_ysy]",
                           "\"有效期至2026-01-30\""}) {
    EXPECT_TRUE(shows(screen, text)) << text << "\n" << screen;
  }
  EXPECT_FALSE(shows(screen, "剁椒鱼头")) << "the expired voucher is history\n" << screen;
  // As the README says: the current tab holds the voucher in use too, under the used stamp; the history holds the
  // expired one alone.
  const size_t inUse = screen.find("\"拿铁第二杯半价\"");
  ASSERT_NE(inUse, std::string::npos) << screen;
  const size_t itsRow = screen.rfind("MyTicketCell", inUse);
  EXPECT_NE(screen.substr(itsRow, screen.find("MyTicketCell", inUse) - itsRow).find("[img_lq_ysy]"), std::string::npos)
      << screen;
  run("tap 历史");
  ASSERT_TRUE(waitForScreen("\"剁椒鱼头立减20元\"")) << program->screen();
  screen = program->screen();
  EXPECT_TRUE(shows(screen, "[img_lq_ygq]")) << screen;
  EXPECT_FALSE(shows(screen, "拿铁第二杯半价")) << screen;
  EXPECT_FALSE(shows(screen, "全场8折券")) << screen;
  run("tap 当前");
  printed = run("tap 全场8折券");
  ASSERT_TRUE(waitForScreen("礼券详情")) << printed << program->screen();
  run("wait 1");
  printed = run("page");
  EXPECT_TRUE(shows(printed, "到店消费全场8折")) << "the voucher's own page\n" << printed;
  run("back");
  run("back");

  run("open AttentionBusinessListViewController");
  ASSERT_TRUE(waitForScreen("\"128人推荐\"")) << program->screen();
  screen = program->screen();
  for (const char* text : {"\"收藏的店铺\"", "\"Velmo咖啡(科技园店)\"", "\"咖啡\"", "[icon_star_half]"}) {
    EXPECT_TRUE(shows(screen, text)) << text << "\n" << screen;
  }
  run("back");

  run("open ResetPasswordViewController");
  run("type #resetPassword.password abc");
  printed = run("tap #resetPassword.submit");
  EXPECT_TRUE(shows(printed, "\"*密码不能为空\"")) << printed;
}

}  // namespace
