/*
 * Drives the feedback screen through its UI. A fixture presents a FeedbackViewController over a
 * root screen with a given title and optional contact, then reads back both the shared
 * UserFeedback thread and the messages table's visible cells. The test types and taps as a person
 * would: input is trimmed, blank input sends nothing and the return key sends. The thread, its
 * title and its contact live in the shared store and outlive one presented screen.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/FeedbackViewController.h"
#include "platform/backend/UserFeedback.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/Window.h"
#include "support/UiTest.h"

namespace {

using platform::backend::FeedbackViewController;
using platform::backend::UserFeedback;

class FeedbackViewControllerTest : public velmo_test::UiTest {
 protected:
  // Makes screen the window's root, so controllers presented over it appear in the window that the
  // queries search.
  FeedbackViewControllerTest() { window->setRootViewController(screen); }

  std::shared_ptr<FeedbackViewController> present(const std::string& title, std::optional<std::string> contact) {
    auto feedback = std::make_shared<FeedbackViewController>();
    feedback->setFeedbackTitle(title);
    feedback->setContact(std::move(contact));
    screen->presentViewController(feedback, false);
    // The presentation is not animated; runUntilIdle lets the main loop finish it before the
    // controller is handed back.
    app.runUntilIdle();
    return feedback;
  }
  static std::vector<std::string> sent() {
    std::vector<std::string> texts;
    for (const auto& message : UserFeedback::shared().messages()) texts.push_back(message.content);
    return texts;
  }
  static std::vector<std::string> listed(FeedbackViewController& feedback) {
    std::vector<std::string> texts;
    // Only visible cells are read, so this equals sent() only while every message fits on screen.
    for (const auto& cell : feedback.messagesTable()->visibleCells()) texts.push_back(cell->textLabel()->text());
    return texts;
  }

  std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
};

TEST_F(FeedbackViewControllerTest, WhatThePersonWritesJoinsTheThreadUnderTheScreensTitle) {
  auto feedback = present("iOS意见反馈", std::nullopt);
  EXPECT_TRUE(ui::findByText("iOS意见反馈", feedback->view().get()));
  EXPECT_TRUE(listed(*feedback).empty());

  // The blanks around the text are deliberate, because the message sent must be the trimmed text.
  ASSERT_ACTS(ui::type(*feedback->inputField(), "  连不上商家的WiFi  "));
  ASSERT_ACTS(ui::tap(*feedback->sendButton()));
  EXPECT_EQ(sent(), std::vector<std::string>{"连不上商家的WiFi"});
  EXPECT_EQ(UserFeedback::shared().title(), "iOS意见反馈");
  EXPECT_EQ(UserFeedback::shared().contact(), std::nullopt);
  EXPECT_EQ(feedback->inputField()->text(), "");

  // A line of blanks sends nothing; the return key sends like the button.
  ASSERT_ACTS(ui::type(*feedback->inputField(), "   "));
  ASSERT_ACTS(ui::tap(*feedback->sendButton()));
  ASSERT_ACTS(ui::type(*feedback->inputField(), "分享后没有墨币\n"));
  EXPECT_EQ(sent(), (std::vector<std::string>{"连不上商家的WiFi", "分享后没有墨币"}));
  EXPECT_EQ(listed(*feedback), sent());

  // The thread outlives the screen: a new one shows it and adds to it with its own contact.
  ASSERT_ACTS(ui::tapText("关闭"));
  // The dismissal gets a second of process time to finish before the test checks that nothing is
  // presented.
  app.advance(std::chrono::seconds(1));
  EXPECT_EQ(screen->presentedViewController(), nullptr);
  // This time there is a different title and a contact. The earlier messages still list, and this
  // contact replaces the shared one.
  auto again = present("意见反馈", std::string("13800000000"));
  EXPECT_EQ(listed(*again), sent());
  ASSERT_ACTS(ui::type(*again->inputField(), "谢谢\n"));
  EXPECT_EQ(sent().size(), 3u);
  EXPECT_EQ(UserFeedback::shared().contact(), "13800000000");
}

}  // namespace
