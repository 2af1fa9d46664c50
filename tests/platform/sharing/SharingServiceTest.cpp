#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/sharing/SharingService.h"
#include "platform/ui/Image.h"
#include "support/TestProcess.h"

namespace {

using namespace std::chrono_literals;
using platform::sharing::ScriptedShareReport;
using platform::sharing::ShareApp;
using platform::sharing::ShareItem;
using platform::sharing::SharePlatform;
using platform::sharing::SharingService;
using platform::sharing::StatusBarTips;

// What a share's handler heard, one line per report.
struct Heard {
  std::vector<std::string> lines;
  platform::sharing::ShareResultHandler handler() {
    return
        [this](SharePlatform platform, int state, const std::shared_ptr<const platform::sharing::ShareStatusInfo>& info,
               const std::shared_ptr<const platform::sharing::ShareError>& error, bool end) {
          std::string line = std::to_string(static_cast<int>(platform)) + " state " + std::to_string(state);
          if (info) line += " info " + std::to_string(static_cast<int>(info->platform));
          if (error) line += " error " + std::to_string(error->code);
          if (end) line += " end";
          lines.push_back(line);
        };
  }
};

class SharingServiceTest : public velmo_test::ProcessTest {
 protected:
  SharingService& sharing() { return SharingService::shared(); }
};

TEST_F(SharingServiceTest, AShareReportsOnTheMainLoopAndTargetsThatNeedTheirAppFailWithoutIt) {
  struct Case {
    SharePlatform platform;
    bool authorised;
    std::vector<ShareApp> installed;
    std::string heard;
  };
  const std::vector<Case> cases = {
      {SharePlatform::SinaWeibo, false, {}, "1 state 1 info 1 end"},
      {SharePlatform::WeChatSession, false, {}, "22 state 2 error 100 end"},
      {SharePlatform::WeChatTimeline, false, {}, "23 state 2 error 100 end"},
      {SharePlatform::WeChatTimeline, false, {ShareApp::WeChat}, "23 state 1 info 23 end"},
      {SharePlatform::QQ, false, {ShareApp::WeChat}, "24 state 2 error 100 end"},
      {SharePlatform::QQ, false, {ShareApp::QQ}, "24 state 1 info 24 end"},
      {SharePlatform::QZone, true, {}, "6 state 1 info 6 end"},
  };
  for (const auto& c : cases) {
    for (auto app : {ShareApp::SinaWeibo, ShareApp::WeChat, ShareApp::QQ}) sharing().setAppInstalled(app, false);
    for (auto app : c.installed) sharing().setAppInstalled(app, true);
    Heard heard;
    if (c.authorised) {
      sharing().shareContent({}, c.platform, {}, StatusBarTips::Off, heard.handler());
    } else {
      sharing().clientShareContent({}, c.platform, StatusBarTips::Off, heard.handler());
    }
    EXPECT_TRUE(heard.lines.empty()) << "never inside the call";
    app.runUntilIdle();
    EXPECT_EQ(heard.lines, std::vector<std::string>{c.heard}) << static_cast<int>(c.platform);
  }
  EXPECT_EQ(sharing().shares().size(), cases.size());
  EXPECT_TRUE(sharing().shares().back().auth.has_value());
  EXPECT_FALSE(sharing().shares().front().auth.has_value());
}

TEST_F(SharingServiceTest, ScriptedReportsComeInOrderAfterTheirDelaysAndTheHandlerGoesAfterTheLast) {
  sharing().scriptNextShare({{platform::sharing::kShareStateBegin, false, std::nullopt, 0ms},
                             {platform::sharing::kShareStateCancel, false, std::nullopt, 500ms},
                             {platform::sharing::kShareStateFail, true, platform::sharing::ShareError{7, "x"}, 1s}});
  sharing().scriptNextShare({});  // a share whose target never answers
  Heard heard;
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> held = token;
  auto handler = heard.handler();
  sharing().clientShareContent({}, SharePlatform::SinaWeibo, StatusBarTips::Off,
                               [handler, token](auto... report) { handler(report...); });
  token.reset();
  app.runUntilIdle();
  EXPECT_EQ(heard.lines, std::vector<std::string>{"1 state 0"});
  app.advance(499ms);
  EXPECT_EQ(heard.lines.size(), 1u);
  app.advance(1ms);
  EXPECT_EQ(heard.lines.back(), "1 state 3");
  EXPECT_FALSE(held.expired()) << "more reports to come";
  app.advance(1s);
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"1 state 0", "1 state 3", "1 state 2 error 7 end"}));
  EXPECT_TRUE(held.expired());

  Heard silent;
  sharing().clientShareContent({}, SharePlatform::QQ, StatusBarTips::Off, silent.handler());
  app.advance(10s);
  EXPECT_TRUE(silent.lines.empty());
  Heard afterScripts;
  sharing().clientShareContent({}, SharePlatform::SinaWeibo, StatusBarTips::Off, afterScripts.handler());
  app.runUntilIdle();
  EXPECT_EQ(afterScripts.lines, std::vector<std::string>{"1 state 1 info 1 end"}) << "scripts are used up";
}

TEST_F(SharingServiceTest, ATargetShowsItsOwnPartOfTheItemAndTheItemsWhereItHasNone) {
  ShareItem item;
  item.content = "内容";
  item.title = "标题";
  item.url = "http://m.example/p";
  item.image = platform::sharing::ShareImage::fromResource("cloud");
  item.units[SharePlatform::SinaWeibo].content = "标题 http://m.example/p";
  item.units[SharePlatform::QZone].title = "空间标题";
  EXPECT_EQ(item.contentFor(SharePlatform::SinaWeibo), "标题 http://m.example/p");
  EXPECT_EQ(item.titleFor(SharePlatform::SinaWeibo), "标题");
  EXPECT_EQ(item.contentFor(SharePlatform::QZone), "内容");
  EXPECT_EQ(item.titleFor(SharePlatform::QZone), "空间标题");
  EXPECT_EQ(item.urlFor(SharePlatform::QQ), "http://m.example/p");
  EXPECT_EQ(item.imageFor(SharePlatform::QZone), item.image);

  ASSERT_TRUE(item.image);
  auto decoded = ui::Image::withData(item.image->png);
  ASSERT_TRUE(decoded) << "the attachment is a PNG file";
  EXPECT_EQ(decoded->pixelWidth(), ui::Image::named("cloud")->pixelWidth());
  EXPECT_EQ(platform::sharing::ShareImage::fromResource("no-such-image"), nullptr);

  sharing().clientShareContent(item, SharePlatform::SinaWeibo, StatusBarTips::Off, nullptr);
  app.runUntilIdle();
  ASSERT_EQ(sharing().shares().size(), 1u);
  EXPECT_EQ(sharing().shares()[0].item.contentFor(SharePlatform::SinaWeibo), "标题 http://m.example/p");
  EXPECT_EQ(sharing().shares()[0].tips, StatusBarTips::Off);
}

TEST_F(SharingServiceTest, ReturnURLsAreKnownByTheSchemesOfTheConnectedTargets) {
  sharing().connect({SharePlatform::SinaWeibo, "123", "s", "r"});
  sharing().connect({SharePlatform::QQ, "456", "", ""});
  sharing().connect({SharePlatform::WeChatTimeline, "wx9", "", ""});
  sharing().connect({SharePlatform::Mail, "mail", "", ""});
  for (const char* url : {"wb123://response", "tencent456://qzapp", "wx9://pay"}) {
    EXPECT_TRUE(sharing().handleOpenURL(url)) << url;
  }
  for (const char* url : {"wb456://x", "mail://x", "wx9:pay", "://x", "velmo://x"}) {
    EXPECT_FALSE(sharing().handleOpenURL(url)) << url;
  }
}

}  // namespace
