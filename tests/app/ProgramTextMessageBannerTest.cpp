// The banner of a text message as a person meets it in `velmo`: the register screen's voice code puts up the app's
// "提示" alert while its code arrives as a text message, and the picture shows the banner over the alert's dim with
// both lines of its words, white.
#include <gtest/gtest.h>

#include <string>

#include "app/ProgramFixture.h"
#include "app/ProgramPicture.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBanner.h"
#include "platform/ui/PhoneMessages.h"
#include "platform/ui/TextLayout.h"
#include "support/DrawnInk.h"

namespace {

using ui::Rect;

class ProgramTextMessageBannerTest : public velmo_test::ProgramFixture {
 protected:
  ProgramTextMessageBannerTest() { seenTheGuide(); }
};

TEST_F(ProgramTextMessageBannerTest, TheVoiceCodesBannerStandsAboveItsAlertWithBothLinesOfItsWords) {
  start();
  run("tap 我的");
  run("open LoginViewController");
  run("tap 注册");
  run("type #register.phone 13900000000");
  run("tap #register.voice");
  ASSERT_TRUE(waitForScreen("#banner.message.words")) << program->screen();
  const std::string screen = program->screen();
  EXPECT_TRUE(shows(screen, "\"提示\"")) << "the app's alert\n" << screen;
  const std::string said = "【Velmo】语音验证码 ";
  const size_t at = screen.find(said);
  ASSERT_NE(at, std::string::npos) << screen;
  const std::string words = said + screen.substr(at + said.size(), 6) + "，用于注册，10分钟内有效。请勿告诉他人。";
  EXPECT_TRUE(shows(screen, "\"" + words + "\" #banner.message.words")) << "the whole message\n" << screen;
  EXPECT_GT(screen.find("MessageBanner"), screen.find("AlertView")) << "listed over the alert\n" << screen;

  Rect face, room;
  ui::TextLayout model;
  {
    platform::Process::Scope in(program->process());
    auto banner = ui::PhoneMessages::shared().banner();
    ASSERT_TRUE(banner);
    face = banner->frame();
    const auto& label = *banner->wordsLabel();
    room = label.convertRect(label.bounds(), nullptr);
    model = ui::layoutText(platform::AttributedString(words), ui::TextStyle{label.font(), room.width(), 2});
  }
  ASSERT_EQ(model.lines.size(), 2u);
  EXPECT_FALSE(model.lines.back().truncated) << "the message fits the banner's two lines";

  auto picture = velmo_test::savedScreen(*program, home / "banner.png");
  ASSERT_TRUE(picture);
  // Both lines drawn in white over the banner's dark face, none of it dimmed: "请勿告诉他人。" ends the second.
  const auto white = velmo_test::lighterThan(0.97);
  const auto lines = velmo_test::inkRowRuns(*picture, room, white, 2);
  ASSERT_EQ(lines.size(), 2u) << "two lines of white words";
  for (size_t i = 0; i < lines.size(); ++i) {
    auto ink = velmo_test::inkBounds(*picture,
                                     {room.x(), lines[i].first, room.width(), lines[i].second - lines[i].first}, white);
    ASSERT_TRUE(ink);
    // Drawn to its last character ("。" inks only the left of its room).
    EXPECT_LE(ink->maxX(), room.x() + model.lines[i].width + 1) << "line " << i;
    EXPECT_GT(ink->maxX(), room.x() + model.lines[i].width - 12) << "line " << i;
  }
  EXPECT_LT(velmo_test::lightness(picture->colorAtPoint({face.x() + 4, face.midY()})), 0.2) << "the banner's face";
}

}  // namespace
