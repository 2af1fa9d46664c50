#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "app/Program.h"
#include "platform/fs/FileManager.h"
#include "support/TestPictures.h"

namespace {

// Screens of the `velmo` program as a person walks them against the embedded development server: a store page
// reached from the category list offers sharing, the points agree between the own page and the history, the
// city chooser and the scale scan's album and camera buttons answer taps by their text, and a scale the server
// does not know is bound on the phone and then named unknown by the server.
class ProgramScreensTest : public velmo_test::ProgramFixture {
 protected:
  ProgramScreensTest() { seenTheGuide(); }
};

TEST_F(ProgramScreensTest, AStorePageFromTheCategoryListOffersSharing) {
  start();
  run("tap 周边");
  ASSERT_TRUE(waitForScreen("\"美食\"")) << program->screen();
  run("tap 美食");
  ASSERT_TRUE(waitForScreen("\"湘味小馆\"")) << program->screen();
  run("tap 湘味小馆");
  EXPECT_TRUE(waitForScreen("ic_actionbar_share_normal")) << "the share button\n" << program->screen();
}

TEST_F(ProgramScreensTest, TheOwnPageShowsThePointsTheHistoryAddsUpTo) {
  start();
  logInAsDemo();
  run("tap 我的");
  ASSERT_TRUE(waitForScreen("\"小维\"")) << program->screen();
  EXPECT_TRUE(shows(program->screen(), "\"60\" #me.points")) << program->screen();
  run("open IntegralDetailViewController");
  ASSERT_TRUE(waitForScreen("\"每日签到送墨币\"")) << program->screen();
  EXPECT_TRUE(shows(program->screen(), "\"60\"")) << "the newest record's balance\n" << program->screen();
  run("back");
  EXPECT_TRUE(shows(program->screen(), "\"60\" #me.points")) << program->screen();
}

TEST_F(ProgramScreensTest, TheCityChooserOpensByNameAndGoesBackWithAChoice) {
  start();
  std::string printed = run("open RegisterSelectCityController");
  EXPECT_TRUE(shows(printed, "\"选择城市\"")) << printed;
  EXPECT_FALSE(shows(printed, "\"广州\"")) << printed;
  printed = run("tap 广东");
  EXPECT_TRUE(shows(printed, "\"广州\"")) << "the province's cities\n" << printed;
  run("tap 广州");
  run("wait 1");
  EXPECT_FALSE(shows(program->screen(), "\"选择城市\"")) << program->screen();
}

// The album's picture is named as `scan` names one, from the device file's folder, wherever velmo was started.
TEST_F(ProgramScreensTest, TheScanScreensAlbumAndCameraButtonsAnswerTheirText) {
  const velmo_test::InFolder outsideTheRepository(home);
  start();
  run("open ScanQRViewController");
  ASSERT_TRUE(waitForScreen("\"扫一扫\"")) << program->screen();
  run("tap 从相册选取");
  run("wait 1");
  run("pick photo scale-code.png");
  run("wait 1");
  EXPECT_TRUE(waitForScreen("QR Code")) << "the album's code is shown\n" << program->screen();
  run("tap 关闭相机");
  EXPECT_TRUE(shows(program->screen(), "\"扫一扫\"")) << "the screen stays\n" << program->screen();
}

// The binding code of a scale other than the demo one: the phone takes its MAC as the code gives it, and the
// health screen then shows the server's answer that it knows no such scale.
TEST_F(ProgramScreensTest, AScaleTheServerDoesNotKnowIsBoundAndNamedUnknown) {
  start();
  logInAsDemo();
  const auto code = home / "other-scale.png";
  ASSERT_TRUE(platform::fs::writeFileAtomically(code, velmo_test::qrCodePng("authcode:abc&RMAC=08AA")));
  run("open HealthHomeViewController");
  run("wait 2");
  run("tap #health.scan");
  run("wait 1");
  std::string printed = run("scan " + code.string());
  EXPECT_TRUE(shows(printed, "\"authcode:abc&RMAC=08AA\"")) << printed;
  printed = run("tap 确定");
  EXPECT_TRUE(shows(printed, "\"找到MAC值为:08AA\"")) << printed;
  run("tap 确定");
  EXPECT_TRUE(waitForScreen("\"扫码上传失败：未识别的体重秤\"")) << program->screen();
}

// A presented sheet without a back button of its own closes with `back` as its own close or cancel button closes
// it, telling what that button tells; the screen it covered shows again and the stack under it stays as it was.
TEST_F(ProgramScreensTest, BackClosesASheetAsItsOwnButtonDoesAndKeepsTheStackUnderIt) {
  struct Case {
    const char* name;
    std::vector<std::string> open;
    const char* sheet;
    const char* under;
    const char* told;
  };
  const std::vector<Case> cases = {
      {"the tips", {"tap 我的", "tap #me.settings", "tap 演示免费上网"}, "introduction.gif", "\"设置\"", nullptr},
      {"the feedback thread", {"tap 我的", "tap #me.settings", "tap 意见反馈"}, "#feedback.close", "\"设置\"", nullptr},
      {"the message composer",
       {"tap 我的", "tap #me.settings", "tap 分享维墨智能", "tap 短信"},
       "#sms.send",
       "\"设置\"",
       "\"您取消了分享\""},
      {"the photo library", {"open ScanQRViewController", "tap 从相册选取"}, "[portrait.png]", "\"扫一扫\"", nullptr},
  };
  start();
  for (const auto& c : cases) {
    for (const auto& line : c.open) run(line);
    ASSERT_TRUE(shows(program->screen(), c.sheet)) << c.name << "\n" << program->screen();
    const std::string printed = run("back");
    EXPECT_FALSE(shows(printed, c.sheet)) << c.name << "\n" << printed;
    EXPECT_TRUE(shows(printed, c.under)) << c.name << "\n" << printed;
    if (c.told) {
      EXPECT_TRUE(shows(printed, c.told)) << c.name << "\n" << printed;
    }
    // The screen under the sheet goes back in its turn, to the tab's first screen.
    EXPECT_FALSE(shows(run("back"), c.under)) << c.name << "\n" << program->screen();
    run("back", velmo_app::Outcome::Failed);
  }
}

}  // namespace
