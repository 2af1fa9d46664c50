/*
 * Tests CustomPopView, a dimming overlay that raises a card whose content and size follow the
 * style given at creation. Frames take their end values as soon as the card is presented or
 * dismissed; removal, and any call to the owner's popViewDimissAnimated, wait for the 400 ms
 * animation. The voucher styles move through states set by useVoucherPopViewFrame and
 * resetPopViewFrame, and those states decide the buttons, the spinner and whether the owner is
 * told.
 */
#include <gtest/gtest.h>

#include "platform/settings/Settings.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"
#include "views/CustomPopView.h"

namespace {

using std::chrono::milliseconds;
using ui::Rect;

// A screen that hears of the closing, and one that does not answer it.
struct Owner : ui::ViewController, CustomPopViewOwner {
  // Counts how often it is told of the closing.
  int told = 0;
  void popViewDimissAnimated() override { ++told; }
};
// Does not adopt CustomPopViewOwner, so it cannot be told.
struct SilentOwner : ui::ViewController {};

class CustomPopViewTest : public velmo_test::UiTest {
 protected:
  // Makes a window-sized pop-up with the shared owner, adds it, presents it, and waits out the 400
  // ms rise.
  std::shared_ptr<CustomPopView> shown(long style) {
    auto pop = std::make_shared<CustomPopView>(window->bounds(), style);
    pop->setSuperViewController(owner);
    window->addSubview(pop);
    pop->presentTipView(true);
    // Risen into its place, where a finger reaches it.
    app.advance(milliseconds(400));
    return pop;
  }
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
};

TEST_F(CustomPopViewTest, ANoticeSlidesUpDimmingTheWindowAndTellsItsOwnerOnlyOnceItHasLeft) {
  auto pop = std::make_shared<CustomPopView>(window->bounds(), 0, "分享成功", "+10墨币");
  pop->setSuperViewController(owner);
  ASSERT_TRUE(pop->containerView());
  // Before presenting, the 240 × 160 card sits centred across at x (320 − 240) / 2 = 40 and just
  // below the 568-point screen.
  EXPECT_EQ(pop->containerView()->frame(), Rect(40, 568, 240, 160));
  EXPECT_EQ(pop->bgImageView()->frame(), Rect(0, 0, 240, 160));
  EXPECT_EQ(pop->bgImageView()->cornerRadius(), 5);
  EXPECT_EQ(pop->titleLabel()->frame(), Rect(10, 25, 220, 22));
  EXPECT_EQ(pop->messageLabel()->font(), ui::Font::systemFont(24));
  EXPECT_EQ(pop->confirmButton()->frame(), Rect(70, 105, 100, 30));
  EXPECT_EQ(pop->cancelButton(), nullptr);
  window->addSubview(pop);
  pop->presentTipView(true);
  // Presenting moves the card to y (568 − 160) / 2 = 204, vertically centred, and dims the window
  // to half-black.
  EXPECT_EQ(pop->containerView()->frame(), Rect(40, 204, 240, 160));
  EXPECT_EQ(pop->backgroundColor(), ui::Color::blackColor().withAlpha(0.5));
  app.advance(milliseconds(400));

  // The card goes back to y 568 and the dimming clears at once; removal and the owner's call both
  // come at exactly 400 ms, not at 399.
  ASSERT_ACTS(ui::tapText("我知道了"));
  EXPECT_EQ(pop->containerView()->frame().y(), 568);
  EXPECT_EQ(pop->backgroundColor(), ui::Color::blackColor().withAlpha(0));
  app.advance(milliseconds(399));
  EXPECT_EQ(pop->superview(), window);
  EXPECT_EQ(owner->told, 0);
  app.advance(milliseconds(1));
  EXPECT_EQ(pop->superview(), nullptr);
  EXPECT_EQ(owner->told, 1);

  // The owner may show it again; an owner that does not answer is not told, and nothing fails.
  window->addSubview(pop);
  pop->presentTipView(true);
  pop->setSuperViewController(std::make_shared<SilentOwner>());
  pop->dismissPopView();
  app.advance(milliseconds(400));
  EXPECT_EQ(pop->superview(), nullptr);
  EXPECT_EQ(owner->told, 1);
}

TEST_F(CustomPopViewTest, EachStyleHasItsOwnLabelsForTheTitleAndTheMessage) {
  // Style 4's message is built from this setting.
  platform::Settings::shared().override("MERCHANT_HOTLINE", "400-000-0000");
  struct Case {
    long style;
    bool title;
    bool message;
    ui::Size card;
  };
  // Per style: whether a title and a message label exist, and the card size. Style 1 has no title
  // and style 6 has no message.
  const std::vector<Case> cases = {
      {0, true, true, {240, 160}}, {1, false, true, {240, 298}}, {2, true, true, {240, 298}},
      {4, true, true, {300, 258}}, {5, true, true, {300, 258}},  {6, true, false, {230, 140}},
  };
  for (const auto& c : cases) {
    auto pop = std::make_shared<CustomPopView>(window->bounds(), c.style);
    pop->setupTitle("标题", "内容");
    EXPECT_EQ(pop->containerView()->frame().size, c.card) << c.style;
    EXPECT_EQ(pop->titleLabel() != nullptr, c.title) << c.style;
    EXPECT_EQ(pop->messageLabel() != nullptr, c.message) << c.style;
    if (c.title) {
      EXPECT_EQ(pop->titleLabel()->text(), "标题") << c.style;
    }
    if (c.message) {
      EXPECT_EQ(pop->messageLabel()->text(), "内容") << c.style;
    }
    // Setting style 3, which has no card, after creation leaves the card in place.
    pop->setPopStyle(3);
    EXPECT_NE(pop->containerView(), nullptr) << "the style stays the one given at creation";
  }
  auto recruiting = std::make_shared<CustomPopView>(window->bounds(), 4);
  EXPECT_EQ(recruiting->messageLabel()->text(), "招商热线：400-000-0000");
  // 75 is (320 − 170) / 2, using the 320-wide pop-up rather than the 300-wide card.
  EXPECT_EQ(recruiting->tipImageView()->frame(), Rect(75, 0, 170, 160)) << "centred by the pop-up's own width";
  EXPECT_EQ(recruiting->titleLabel()->frame(), Rect(75, 160, 170, 16));
  // 280 is the 300-wide card less 10 on each side.
  EXPECT_EQ(recruiting->messageLabel()->frame(), Rect(10, 176, 280, 15));
  EXPECT_EQ(recruiting->popStyle(), 0);
}

// Styles 3, 7 and −1 build no card and no subviews, only the dimming; no button can close them, so
// each is removed by hand.
TEST_F(CustomPopViewTest, StyleThreeAndUnknownStylesOnlyDimTheWindow) {
  for (long style : {3L, 7L, -1L}) {
    auto pop = shown(style);
    EXPECT_EQ(pop->containerView(), nullptr);
    EXPECT_TRUE(pop->subviews().empty());
    EXPECT_EQ(pop->backgroundColor(), ui::Color::blackColor().withAlpha(0.5));
    EXPECT_FALSE(ui::tapText("我知道了").ok) << "nothing closes it";
    pop->removeFromSuperview();
  }
}

// Voucher states: 0 asks for confirmation, 1 is submitting, 2 succeeded, 3 failed, and any other
// value only resets the buttons and the spinner.
TEST_F(CustomPopViewTest, TheVoucherDialogWalksThroughItsStatesAndTellsItsOwnerWhenItShould) {
  auto pop = shown(6);
  pop->useVoucherPopViewFrame(0);
  EXPECT_EQ(pop->titleLabel()->text(), "请确认，使用本代金券");
  // The 230-wide card splits into two 115-wide buttons.
  EXPECT_EQ(pop->cancelButton()->frame(), Rect(0, 0, 115, 44));
  EXPECT_EQ(pop->confirmButton()->frame(), Rect(115, 0, 115, 44));
  // Confirming tells the owner at once and leaves the dialog up, waiting for the owner's next
  // state.
  ASSERT_ACTS(ui::tapText("确定"));
  EXPECT_EQ(owner->told, 1);
  EXPECT_EQ(pop->superview(), window) << "the owner decides; the dialog stays";

  // Submitting hides the buttons and runs the spinner.
  pop->useVoucherPopViewFrame(1);
  EXPECT_EQ(pop->popUseStyle(), 1);
  EXPECT_TRUE(pop->buttonBackView()->isHidden());
  EXPECT_TRUE(pop->activityIndicator()->isAnimating());
  EXPECT_FALSE(pop->activityIndicator()->isHidden());

  // An unknown state only resets the buttons and the spinner.
  pop->useVoucherPopViewFrame(7);
  EXPECT_EQ(pop->popUseStyle(), 1);
  EXPECT_EQ(pop->titleLabel()->text(), "代金券提交中...");
  EXPECT_FALSE(pop->buttonBackView()->isHidden());
  EXPECT_FALSE(pop->cancelButton()->isHidden());
  EXPECT_FALSE(pop->confirmButton()->isHidden());
  EXPECT_TRUE(pop->activityIndicator()->isHidden());
  EXPECT_FALSE(pop->activityIndicator()->isAnimating());

  pop->useVoucherPopViewFrame(3);
  EXPECT_TRUE(pop->confirmButton()->isHidden());
  EXPECT_TRUE(pop->lineMiddle()->isHidden());
  // After a failure, the single cancel button takes the full 230-point width.
  EXPECT_EQ(pop->cancelButton()->frame(), Rect(0, 0, 230, 44));
  ASSERT_ACTS(ui::tapText("我知道了"));
  // Gone with no clock advance, and the owner is not told.
  EXPECT_EQ(pop->superview(), nullptr);
  EXPECT_EQ(owner->told, 1) << "closing after a failure tells no one";

  window->addSubview(pop);
  pop->presentTipView(true);
  // On success, the confirm button takes the full width; its tap closes the dialog and tells the
  // owner a second time.
  pop->useVoucherPopViewFrame(2);
  EXPECT_EQ(pop->titleLabel()->text(), "已成功！");
  EXPECT_EQ(pop->confirmButton()->frame(), Rect(0, 0, 230, 44));
  ASSERT_ACTS(ui::tapText("我知道了"));
  EXPECT_EQ(pop->superview(), nullptr);
  EXPECT_EQ(owner->told, 2);
}

TEST_F(CustomPopViewTest, TheSubmittedVoucherNoticeShowsWaitingSuccessOrFailure) {
  // Style 5 starts in its waiting state: the confirm button is hidden and the spinner shows.
  auto pop = shown(5);
  EXPECT_TRUE(pop->confirmButton()->isHidden());
  EXPECT_EQ(pop->activityIndicator()->frame().origin, (ui::Point{140, 160}));
  // State 1 is success: success picture, message hidden, confirm shown, spinner hidden.
  pop->resetPopViewFrame(1);
  EXPECT_EQ(pop->tipImageView()->image(), ui::Image::named("icon_vouher_sucess"));
  EXPECT_EQ(pop->titleLabel()->frame(), Rect(10, 178, 280, 16));
  EXPECT_EQ(pop->titleLabel()->text(), "代金券已经成功被提交...");
  EXPECT_TRUE(pop->messageLabel()->isHidden());
  EXPECT_FALSE(pop->confirmButton()->isHidden());
  EXPECT_TRUE(pop->activityIndicator()->isHidden());
  pop->resetPopViewFrame(9);  // any other state waits
  EXPECT_EQ(pop->titleLabel()->text(), "已成功提交代金券");
  EXPECT_EQ(pop->titleLabel()->frame(), Rect(10, 190, 280, 16));
  EXPECT_FALSE(pop->messageLabel()->isHidden());
  EXPECT_TRUE(pop->confirmButton()->isHidden());
  EXPECT_FALSE(pop->activityIndicator()->isHidden());
  // State 2 is failure; its confirm tap closes the dialog, and after the 400 ms the owner is told
  // once.
  pop->resetPopViewFrame(2);
  EXPECT_EQ(pop->titleLabel()->text(), "提交失败，请稍后重试...");
  ASSERT_ACTS(ui::tapText("我知道了"));
  app.advance(milliseconds(400));
  EXPECT_EQ(owner->told, 1);
}

}  // namespace
