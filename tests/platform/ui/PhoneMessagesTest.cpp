// What the phone shows of a text message that reaches it, over whatever the app shows: a banner with the message's
// words for a few seconds, and the code it carries offered above the keyboard's keys while a field for a code is
// being edited, typed there by a tap.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "platform/device/TextMessageInbox.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardCodeOffer.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBanner.h"
#include "platform/ui/PhoneMessages.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/ViewQuery.h"
#include "support/DrawnInk.h"
#include "support/UiTest.h"

namespace {

using ui::Rect;

constexpr const char* kWords = "【Velmo】验证码 482913，用于注册，10分钟内有效。请勿告诉他人。";

class PhoneMessagesTest : public velmo_test::UiTest {
 protected:
  PhoneMessagesTest() {
    window->setBackgroundColor(ui::Color::whiteColor());
    code = std::make_shared<ui::TextField>(Rect(10, 100, 150, 30));
    code->setKeyboardType(ui::KeyboardType::NumberPad);
    window->addSubview(code);
    name = std::make_shared<ui::TextField>(Rect(10, 150, 300, 30));
    window->addSubview(name);
  }

  // A message sent from another thread, as a server's reaches the phone, taken by the phone.
  void textArrives(const std::string& words) {
    std::thread([line = platform::TextMessageInbox::line(), words] { EXPECT_TRUE(line.send("Velmo", words)); }).join();
    app.runUntilIdle();
  }
  void settle() { app.advance(std::chrono::milliseconds(250)); }

  std::shared_ptr<ui::TextField> code;
  std::shared_ptr<ui::TextField> name;
};

bool sameShade(const ui::Color& a, const ui::Color& b) {
  return std::abs(a.red - b.red) < 0.02 && std::abs(a.green - b.green) < 0.02 && std::abs(a.blue - b.blue) < 0.02;
}

TEST_F(PhoneMessagesTest, AMessageShowsAsABannerForAFewSecondsAndTouchesReachTheAppUnderIt) {
  auto under = std::make_shared<ui::Button>(Rect(0, 20, 320, 80));
  int taps = 0;
  under->addTarget(ui::ControlEvents::TouchUpInside, [&](ui::Control&) { ++taps; });
  window->addSubview(under);
  EXPECT_EQ(ui::describeScreen().find("MessageBanner"), std::string::npos);
  textArrives(kWords);

  const std::string screen = ui::describeScreen();
  EXPECT_NE(screen.find(std::string("\"") + kWords + "\" #banner.message.words"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\"Velmo\""), std::string::npos) << screen;
  auto banner = ui::PhoneMessages::shared().banner();
  ASSERT_TRUE(banner);
  // Drawn over the app's white: the banner's dark face, with the words in white on it.
  auto picture = ui::renderScreen();
  ASSERT_TRUE(picture);
  const Rect face = banner->frame();
  EXPECT_TRUE(velmo_test::inkPixels(*picture, face, velmo_test::darkerThan(0.3)) > face.width() * face.height() / 2);
  const Rect words{face.x() + 12, face.y() + 40, face.width() - 24, 28};
  EXPECT_GT(velmo_test::inkPixels(*picture, words, velmo_test::lighterThan(0.8)), 100) << "the words are drawn";
  // A finger where the banner stands reaches the app.
  const auto reached = ui::hitTestScreen(face.center());
  EXPECT_TRUE(reached == under || (reached && reached->isDescendantOf(*under)));

  app.advance(std::chrono::milliseconds(4900));
  EXPECT_TRUE(ui::PhoneMessages::shared().banner()) << "still there after 4.9 s";
  app.advance(std::chrono::milliseconds(100));
  EXPECT_FALSE(ui::PhoneMessages::shared().banner()) << "gone at 5 s";
  EXPECT_EQ(ui::describeScreen().find("MessageBanner"), std::string::npos);
  EXPECT_TRUE(sameShade(ui::renderScreen()->colorAtPoint({160, face.y() + 36}), ui::Color::whiteColor()));
  EXPECT_EQ(taps, 0);
}

TEST_F(PhoneMessagesTest, WhileACodeFieldEditsTheKeyboardOffersTheMessagesCodeAndATapTypesIt) {
  // Editing before the message comes: the offer appears when it does.
  ASSERT_ACTS(ui::type(*code, ""));
  settle();
  EXPECT_FALSE(ui::PhoneMessages::shared().codeOffer()) << "no message yet";
  textArrives(kWords);
  auto offer = ui::PhoneMessages::shared().codeOffer();
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->code(), "482913");
  const std::string screen = ui::describeScreen();
  EXPECT_NE(screen.find("\"482913\" #keyboard.code"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\"来自“信息”\""), std::string::npos) << screen;
  const Rect keys = ui::Keyboard::shared().frame();
  EXPECT_EQ(ui::toScreenText(offer->frame()),
            ui::toScreenText(Rect(0, keys.y() - ui::KeyboardCodeOffer::kHeight, 320, ui::KeyboardCodeOffer::kHeight)));
  // Drawn right above the keys: the keyboard's grey, the code in dark ink in its middle.
  auto picture = ui::renderScreen();
  ASSERT_TRUE(picture);
  EXPECT_TRUE(sameShade(picture->colorAtPoint({4, keys.y() - 4}), ui::Color::rgb255(209, 213, 219)));
  EXPECT_GT(velmo_test::inkPixels(*picture, {100, keys.y() - 22, 120, 20}, velmo_test::darkerThan(0.3)), 30);
  // A finger on it types the code into the field.
  EXPECT_EQ(ui::hitTestScreen(offer->button()->convertPoint(offer->button()->bounds().center(), nullptr)),
            offer->button());
  ASSERT_ACTS(ui::tap(*offer->button()));
  EXPECT_EQ(code->text(), "482913");

  // Another field is no field for a code; back in the code field the fresh code is offered as the keys rise.
  ASSERT_ACTS(ui::type(*name, ""));
  settle();
  EXPECT_FALSE(ui::PhoneMessages::shared().codeOffer()) << "a name field";
  EXPECT_TRUE(name->resignFirstResponder());
  settle();
  EXPECT_FALSE(ui::PhoneMessages::shared().codeOffer()) << "the keyboard went down";
  ASSERT_ACTS(ui::type(*code, ""));
  settle();
  ASSERT_TRUE(ui::PhoneMessages::shared().codeOffer());
  EXPECT_EQ(ui::PhoneMessages::shared().codeOffer()->frame().maxY(), ui::Keyboard::shared().frame().y());

  // A message that carries no code leaves the offer as it was; ten minutes on, the code is no longer offered.
  textArrives("【Velmo】欢迎回来");
  EXPECT_EQ(ui::PhoneMessages::shared().codeOffer()->code(), "482913");
  EXPECT_TRUE(code->resignFirstResponder());
  app.advance(platform::TextMessageInbox::kCodeOfferedFor);
  ASSERT_ACTS(ui::type(*code, ""));
  settle();
  EXPECT_FALSE(ui::PhoneMessages::shared().codeOffer()) << "ten minutes old";
}

// The words' lines as the picture shows them: their room on the screen, and the runs of rows where light ink lies.
Rect wordsOnScreen(const ui::MessageBanner& banner) {
  const auto& words = banner.wordsLabel();
  return words->convertRect(words->bounds(), nullptr);
}

// The words wrap over the banner's two lines, both drawn, as the text model breaks them: a text that fits ends on
// the second line; a longer one ends there with "…". The screen's text holds the whole message.
TEST_F(PhoneMessagesTest, TheWordsWrapOverTheBannersTwoLinesAndALongerTextEndsThereWithAnEllipsis) {
  const struct {
    const char* name;
    std::string words;
    bool cut;
  } cases[] = {
      {"the code's message", kWords, false},
      {"a longer text",
       "【Velmo】您的账户于今天在一台新的设备上登录，如非本人操作，请尽快修改密码并联系客服，以免造成损失。"
       "本短信由系统自动发出，请勿回复。",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    textArrives(c.words);
    auto banner = ui::PhoneMessages::shared().banner();
    ASSERT_TRUE(banner);
    EXPECT_NE(ui::describeScreen().find("\"" + c.words + "\" #banner.message.words"), std::string::npos);
    const auto& label = *banner->wordsLabel();
    const ui::TextLayout model =
        ui::layoutText(platform::AttributedString(c.words), ui::TextStyle{label.font(), label.bounds().width(), 2});
    ASSERT_EQ(model.lines.size(), 2u);
    EXPECT_EQ(model.lines.back().truncated, c.cut);
    EXPECT_EQ(model.lines.back().end == c.words.size(), !c.cut);

    auto picture = ui::renderScreen();
    ASSERT_TRUE(picture);
    const Rect words = wordsOnScreen(*banner);
    EXPECT_LE(words.maxY(), banner->frame().maxY()) << "the lines inside the banner";
    const auto lines = velmo_test::inkRowRuns(*picture, words, velmo_test::lighterThan(0.8), 2);
    ASSERT_EQ(lines.size(), 2u) << "both lines drawn";
    for (size_t i = 0; i < 2; ++i) {
      const Rect row{words.x(), lines[i].first, words.width(), lines[i].second - lines[i].first};
      auto ink = velmo_test::inkBounds(*picture, row, velmo_test::lighterThan(0.8));
      ASSERT_TRUE(ink);
      // Drawn to its last character (a closing mark inks only the left of its room).
      EXPECT_LE(ink->maxX(), words.x() + model.lines[i].width + 1) << "line " << i;
      EXPECT_GT(ink->maxX(), words.x() + model.lines[i].width - label.font().pointSize) << "line " << i;
    }
    // "…" ends a longer text: three dots after the last character of the second line.
    const Rect second{words.x(), lines[1].first, words.width(), lines[1].second - lines[1].first};
    auto ink = velmo_test::inkBounds(*picture, second, velmo_test::lighterThan(0.8));
    ASSERT_TRUE(ink);
    const auto tail = velmo_test::inkRuns(*picture, {ink->maxX() - 10, second.y(), 10.5, second.height()},
                                          velmo_test::lighterThan(0.8), 0.5);
    const bool dots = tail.size() >= 3 && std::all_of(tail.end() - 3, tail.end(),
                                                      [](const auto& run) { return run.second - run.first < 2.5; });
    EXPECT_EQ(dots, c.cut);
  }
}

// An alert of the app (a voice code's "提示", dimming the window) stays under the banner, whichever came first:
// the banner's face and its white words are drawn over the alert's dim, and a finger where the banner stands still
// reaches the alert.
TEST_F(PhoneMessagesTest, TheBannerStandsAboveTheAppsAlertAndItsDim) {
  for (const bool alertFirst : {true, false}) {
    SCOPED_TRACE(alertFirst ? "the alert first" : "the banner first");
    auto alert = std::make_shared<ui::AlertView>("提示", "您将会接到电话为您播报验证码，请等候", nullptr, "确定",
                                                 std::vector<std::string>{});
    if (alertFirst) alert->show();
    textArrives(kWords);
    if (!alertFirst) alert->show();
    settle();
    auto banner = ui::PhoneMessages::shared().banner();
    ASSERT_TRUE(banner);
    ASSERT_TRUE(alert->isShown());

    auto picture = ui::renderScreen();
    ASSERT_TRUE(picture);
    const Rect face = banner->frame();
    // The face lets 8 % of what lies under it through (the app's white under the alert's 40 % black), and no dim
    // lies over it.
    EXPECT_TRUE(sameShade(picture->colorAtPoint({face.x() + 4, face.midY()}),
                          ui::Color::withWhite(0.12 * 0.92 + 0.6 * 0.08, 1)))
        << "the banner's face over the dim";
    const Rect words = wordsOnScreen(*banner);
    EXPECT_GT(velmo_test::inkPixels(*picture, words, velmo_test::lighterThan(0.97)), 100) << "white words";
    const auto lines = velmo_test::inkRowRuns(*picture, words, velmo_test::lighterThan(0.97), 2);
    EXPECT_EQ(lines.size(), 2u) << "both lines white";
    const std::string screen = ui::describeScreen();
    EXPECT_GT(screen.find("MessageBanner"), screen.find("AlertView")) << "listed after the alert\n" << screen;

    const auto reached = ui::hitTestScreen(face.center());
    EXPECT_TRUE(reached && (reached == alert || reached->isDescendantOf(*alert))) << "the alert takes the touch";
    alert->dismissWithClickedButtonIndex(0, false);
    app.advance(std::chrono::seconds(6));
  }
}

// The code a message carries: its first run of four to eight digits.
TEST(TextMessageCodeTest, TheCodeIsTheFirstRunOfFourToEightDigits) {
  const struct {
    const char* words;
    const char* code;
  } cases[] = {
      {"验证码 482913，10分钟内有效", "482913"},  {"code 1234", "1234"}, {"12345678 is it", "12345678"},
      {"123456789 is too long, 5678 is", "5678"}, {"10分钟 123", ""},    {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::codeInMessage(c.words).value_or(""), c.code) << c.words;
}

}  // namespace

namespace {

// A flood of texts from a sender's thread, faster than the phone's thread takes them, queues no more for the
// phone than its inbox keeps: the newest arrive, in order, and the older are never queued.
TEST_F(PhoneMessagesTest, AFloodOfTextsQueuesForThePhoneOnlyWhatItsInboxKeeps) {
  const size_t sent = platform::TextMessageInbox::kMostKept * 50 + 1;
  std::thread([line = platform::TextMessageInbox::line(), sent] {
    for (size_t i = 0; i < sent; ++i) EXPECT_TRUE(line.send("Velmo", "验证码 " + std::to_string(100000 + i)));
  }).join();
  size_t arrived = 0;
  auto watcher = platform::NotificationCenter::defaultCenter().addObserver(
      platform::TextMessageInbox::kMessageDidArrive, [&](const platform::Notification&) { ++arrived; });
  app.runUntilIdle();
  EXPECT_EQ(arrived, platform::TextMessageInbox::kMostKept);
  const auto& kept = platform::TextMessageInbox::shared().messages();
  ASSERT_EQ(kept.size(), platform::TextMessageInbox::kMostKept);
  EXPECT_EQ(kept.back().text, "验证码 " + std::to_string(100000 + sent - 1));
  EXPECT_EQ(kept.front().text, "验证码 " + std::to_string(100000 + sent - platform::TextMessageInbox::kMostKept));
  // A text after the flood is taken as any other, and the oldest kept goes.
  textArrives(kWords);
  EXPECT_EQ(arrived, platform::TextMessageInbox::kMostKept + 1);
  EXPECT_EQ(platform::TextMessageInbox::shared().messages().back().text, kWords);
  EXPECT_EQ(platform::TextMessageInbox::shared().messages().size(), platform::TextMessageInbox::kMostKept);
}

// Texts taken one at a time, past what the inbox keeps: the newest 20 stay, in order, and the code offered is the
// newest's.
TEST_F(PhoneMessagesTest, TheInboxKeepsTheNewestTwentyOfTextsTakenOneByOne) {
  const size_t sent = platform::TextMessageInbox::kMostKept + 1;
  for (size_t i = 0; i < sent; ++i) textArrives("验证码 " + std::to_string(100000 + i));
  const auto& kept = platform::TextMessageInbox::shared().messages();
  ASSERT_EQ(kept.size(), platform::TextMessageInbox::kMostKept);
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].text, "验证码 " + std::to_string(100001 + i));
  EXPECT_EQ(platform::TextMessageInbox::shared().offeredCode(), std::to_string(100000 + sent - 1));
}

}  // namespace
