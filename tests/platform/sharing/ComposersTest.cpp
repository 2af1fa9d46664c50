#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sharing/ComposerFacts.h"
#include "platform/sharing/MailComposeViewController.h"
#include "platform/sharing/MessageComposeViewController.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "support/DrawnInk.h"
#include "support/UiTest.h"

namespace {

using platform::sharing::ComposerFacts;
using platform::sharing::MailComposeResult;
using platform::sharing::MailComposeViewController;
using platform::sharing::MessageComposeResult;
using platform::sharing::MessageComposeViewController;

// Hears the composers and dismisses them, as a presenting screen does.
struct Listener : platform::sharing::MailComposeViewControllerDelegate,
                  platform::sharing::MessageComposeViewControllerDelegate {
  std::vector<std::string> heard;
  void mailComposeDidFinish(MailComposeViewController& c, MailComposeResult r,
                            const std::optional<platform::sharing::ShareError>& e) override {
    heard.push_back("mail " + std::to_string(static_cast<int>(r)) + (e ? " error" : ""));
    c.dismissViewController(false);
  }
  void messageComposeDidFinish(MessageComposeViewController& c, MessageComposeResult r) override {
    heard.push_back("sms " + std::to_string(static_cast<int>(r)));
    c.dismissViewController(false);
  }
};

class ComposersTest : public velmo_test::UiTest {
 protected:
  ComposersTest() { window->setRootViewController(screen); }
  std::shared_ptr<MailComposeViewController> presentMail() {
    auto mail = std::make_shared<MailComposeViewController>();
    mail->setMailComposeDelegate(listener);
    mail->setSubject("维墨智能");
    mail->setMessageBody("免费Wifi   <a href=\"http://m.example/wifi/portal\">http://m.example/wifi/portal</a>", true);
    screen->presentViewController(mail, false);
    app.runUntilIdle();
    return mail;
  }
  std::shared_ptr<MessageComposeViewController> presentMessage() {
    auto sms = std::make_shared<MessageComposeViewController>();
    sms->setMessageComposeDelegate(listener);
    sms->setBody("免费Wifi http://m.example/wifi/portal");
    screen->presentViewController(sms, false);
    return sms;
  }
  std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(ComposersTest, WhatTheDeviceCanSendIsAFactOfTheDevice) {
  EXPECT_TRUE(MailComposeViewController::canSendMail());
  EXPECT_TRUE(MessageComposeViewController::canSendText());
  ComposerFacts::current().canSendMail = false;
  ComposerFacts::current().canSendText = false;
  EXPECT_FALSE(MailComposeViewController::canSendMail());
  EXPECT_FALSE(MessageComposeViewController::canSendText());
}

TEST_F(ComposersTest, EachButtonOfTheMailComposerFinishesItOnceWithItsResult) {
  struct Case {
    std::string button;
    bool failing;
    std::string heard;
  };
  const std::vector<Case> cases = {
      {"mail.send", false, "mail 2"},
      {"mail.save", false, "mail 1"},
      {"mail.cancel", false, "mail 0"},
      {"mail.send", true, "mail 3 error"},
  };
  for (const auto& c : cases) {
    ComposerFacts::current().sendingFails = c.failing;
    listener->heard.clear();
    auto mail = presentMail();
    auto body = std::dynamic_pointer_cast<ui::WebView>(ui::findByAccessibilityId("mail.body"));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->pageText(), "免费Wifi http://m.example/wifi/portal") << "the HTML body as a page";
    ASSERT_EQ(body->links().size(), 1u);
    EXPECT_EQ(body->links()[0].href, "http://m.example/wifi/portal");
    EXPECT_TRUE(ui::findByText("维墨智能"));
    auto button = ui::findByAccessibilityId(c.button);
    ASSERT_TRUE(button);
    EXPECT_ACTS(ui::tap(*button));
    EXPECT_EQ(listener->heard, std::vector<std::string>{c.heard}) << c.button;
    EXPECT_TRUE(mail->isFinished());
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    mail->send();
    EXPECT_EQ(listener->heard.size(), 1u) << "a finished composer says nothing more";
  }
}

TEST_F(ComposersTest, TheMessageComposerSendsOrCancelsAndAGoneDelegateHearsNothing) {
  auto sms = presentMessage();
  EXPECT_TRUE(ui::findByText("免费Wifi http://m.example/wifi/portal"));
  EXPECT_ACTS(ui::tap(*ui::findByAccessibilityId("sms.send")));
  ComposerFacts::current().sendingFails = true;
  presentMessage();
  EXPECT_ACTS(ui::tap(*ui::findByAccessibilityId("sms.send")));
  presentMessage();
  EXPECT_ACTS(ui::tap(*ui::findByAccessibilityId("sms.cancel")));
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"sms 1", "sms 2", "sms 0"}));

  auto orphan = presentMessage();
  listener.reset();
  EXPECT_ACTS(ui::tap(*ui::findByAccessibilityId("sms.cancel")));
  EXPECT_TRUE(orphan->isFinished());
}

// As the phone's composer draws it: the recipients in blue on the line under the bar, and the text from the top
// of the sheet down, its last line well above the middle of the screen (a short invitation).
TEST_F(ComposersTest, TheMessageComposerShowsItsRecipientsAndItsTextFromTheTop) {
  auto sms = std::make_shared<MessageComposeViewController>();
  sms->setRecipients({"13712345602", "13900000107"});
  sms->setBody("我正在使用维墨智能，它可以免费WiFi上网，还可以免费聊天。找到我，你也来一起玩吧。");
  screen->presentViewController(sms, false);
  app.runUntilIdle();
  EXPECT_TRUE(ui::findByText("13712345602、13900000107"));
  const auto picture = ui::render(*window, 2);
  ASSERT_TRUE(picture);
  const double bar = MessageComposeViewController::kBarHeight;
  const auto blue = [](const ui::Color& c) { return c.blue > 0.8 && c.red < 0.4; };
  const ui::Rect recipientsLine(0, bar, 320, 44);
  EXPECT_GT(velmo_test::inkPixels(*picture, recipientsLine, blue), 100) << "the recipients are drawn under the bar";
  EXPECT_EQ(velmo_test::inkPixels(*picture, ui::Rect(0, bar + 44, 320, 568 - bar - 44), blue), 0);

  const auto text =
      velmo_test::inkBounds(*picture, ui::Rect(0, bar + 45, 320, 568 - bar - 45), velmo_test::darkerThan(0.5));
  ASSERT_TRUE(text) << "the text is drawn";
  EXPECT_LT(text->minY(), bar + 44 + 24) << "the text starts at the top of the sheet";
  EXPECT_LT(text->maxY(), 284) << "and ends above its middle";
}

}  // namespace
