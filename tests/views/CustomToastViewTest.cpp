/*
 * Checks the toast helper's layouts and timings on the test window. Each style sizes a label
 * around its text with 10-point margins, places and rounds the panel its own way, and removes it
 * after a fixed time. A new toast removes the previous one at once. queueCount goes down with each
 * removal request, including one from a timer that fires after its toast was already taken away.
 */
#include <gtest/gtest.h>

#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"
#include "views/CustomToastView.h"

namespace {

using std::chrono::milliseconds;
using ui::Rect;

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

class CustomToastViewTest : public velmo_test::UiTest {
 protected:
  std::vector<std::shared_ptr<CustomToastView>> toasts() { return CustomToastView::toastForView(*window); }
  std::shared_ptr<CustomToastView> only() {
    auto all = toasts();
    // Returns null unless exactly one toast is up, so each check also proves older toasts were
    // removed.
    return all.size() == 1 ? all.front() : nullptr;
  }
};

TEST_F(CustomToastViewTest, AOneLineToastIsAPillAHundredPointsAboveTheBottomThatFadesForTwoAndAHalfSeconds) {
  CustomToastView::toast("分享成功");
  auto toast = only();
  ASSERT_TRUE(toast);
  // Four characters at 15 points are 60 × 18. With 10-point margins the pill is 80 × 38, centred
  // at x (320 − 80) / 2 = 120 and ending at 568 − 100, so y is 430. The radius is half the height.
  EXPECT_EQ(toast->textLabel()->frame(), Rect(10, 10, 60, 18));
  EXPECT_EQ(toast->frame(), Rect(120, 430, 80, 38));
  EXPECT_EQ(toast->frame().maxY(), 568 - 100);
  EXPECT_EQ(toast->cornerRadius(), 19);
  EXPECT_TRUE(toast->clipsToBounds());
  EXPECT_EQ(toast->backgroundColor(), ui::Color::blackColor().withAlpha(0.7));
  EXPECT_EQ(toast->queueCount(), 1);
  EXPECT_EQ(ui::findByText("分享成功"), toast->textLabel());
  app.advance(milliseconds(1250));
  // The fade is linear over 2.5 s, so alpha is half at 1.25 s.
  EXPECT_NEAR(toast->presentationAlpha(), 0.5, 1e-9);
  EXPECT_NE(ui::describe().find("CustomToastView (120,430,80,38)"), std::string::npos);  // still fading
  app.advance(milliseconds(1249));
  EXPECT_EQ(toast->superview(), window);
  app.advance(milliseconds(1));
  EXPECT_TRUE(toasts().empty());
  EXPECT_EQ(toast->queueCount(), 0);
}

TEST_F(CustomToastViewTest, ALongTextWrapsAtThreeHundredPointsAndThePillGrows) {
  CustomToastView::toast(repeat("长", 25));
  auto toast = only();
  ASSERT_TRUE(toast);
  // 25 characters at 15 points need 375, so the label wraps at 300 into two 18-point lines, 36
  // high. The pill is 320 × 56 at y 568 − 100 − 56 = 412.
  EXPECT_EQ(toast->textLabel()->frame(), Rect(10, 10, 300, 36));
  EXPECT_EQ(toast->frame(), Rect(0, 412, 320, 56));
  EXPECT_EQ(toast->cornerRadius(), 28);
}

TEST_F(CustomToastViewTest, ANewToastTakesTheOldOneAwayAndTheOldFadeRemovesNothingLater) {
  CustomToastView::toast("第一条");
  auto first = only();
  app.advance(milliseconds(1000));
  CustomToastView::toast("第二条");
  auto second = only();
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_EQ(first->queueCount(), 0);
  app.advance(milliseconds(1500));  // the first toast's fade ends: one more removal request, nothing on screen
  // The first toast's own timer still fires after it was replaced; it pushes that toast's count
  // below zero and leaves the second toast alone.
  EXPECT_EQ(first->queueCount(), -1);
  EXPECT_EQ(only(), second);
  app.advance(milliseconds(1000));
  EXPECT_TRUE(toasts().empty());
}

TEST_F(CustomToastViewTest, TheDropDownCardShowsUnderTheTopBarAreaAndIsGoneAfterTwoPointFourFiveSeconds) {
  // Style 1 is the drop-down card: 14-point text in a 290-wide card at y 74.
  CustomToastView::toast("加载失败", 1);
  auto toast = only();
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->textLabel()->font(), ui::Font::systemFont(14));
  EXPECT_EQ(toast->textLabel()->frame(), Rect(10, 10, 270, 17));  // 14-point text is 17 high
  EXPECT_EQ(toast->frame(), Rect(15, 74, 290, 37));
  EXPECT_EQ(toast->cornerRadius(), 6);
  app.advance(milliseconds(200));
  EXPECT_EQ(toast->presentationFrame(), Rect(15, 74, 290, 37));
  app.advance(milliseconds(2000));
  // After 2.2 s the card shrinks to zero height while its top rises 10 points, and it is removed
  // 250 ms later.
  EXPECT_EQ(toast->frame(), Rect(15, 64, 290, 0));  // collapsing
  app.advance(milliseconds(249));
  EXPECT_EQ(only(), toast);
  app.advance(milliseconds(1));
  EXPECT_TRUE(toasts().empty());
}

TEST_F(CustomToastViewTest, TheTopBarZoomAndRiseStylesKeepTheirTimes) {
  struct Case {
    long style;
    Rect shown;
    double radius;
    int gone;  // milliseconds
  };
  // "好" at 15 points: 15 × 18, so the panel is 35 × 38.
  const std::vector<Case> cases = {
      {2, Rect(0, 0, 320, 64), 0, 2500},
      {3, Rect(142.5, 265, 35, 38), 6, 2500},
      {4, Rect(142.5, 430, 35, 38), 6, 2250},
  };
  for (const auto& c : cases) {
    CustomToastView::toast("好", c.style);
    auto toast = only();
    ASSERT_TRUE(toast) << c.style;
    EXPECT_EQ(toast->frame(), c.shown) << c.style;
    EXPECT_EQ(toast->cornerRadius(), c.radius) << c.style;
    if (c.style == 2) {
      EXPECT_EQ(toast->textLabel()->frame(), Rect(10, 36, 300, 18));
    }
    if (c.style == 4) {
      app.advance(milliseconds(250));
      const ui::KeyframeAnimation* bounce = toast->animationForKey("transform.translation.y");
      ASSERT_NE(bounce, nullptr);
      EXPECT_EQ(bounce->values, (std::vector<double>{0, -20, 0}));
      EXPECT_EQ(bounce->duration, 0.25);
      app.advance(milliseconds(c.gone - 250 - 1));
    } else {
      app.advance(milliseconds(c.gone - 1));
    }
    EXPECT_EQ(only(), toast) << c.style;
    app.advance(milliseconds(1));
    EXPECT_TRUE(toasts().empty()) << c.style;
  }
}

TEST_F(CustomToastViewTest, AnUnknownStyleLeavesAnInvisibleToastUntilTheNextOne) {
  for (long style : {5L, -1L}) {
    CustomToastView::toast("看不见", style);
    auto hidden = only();
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->textLabel()->text(), "看不见");
    // Any other style gives the toast a zero size and it is never removed by time, so only the
    // next toast takes it away.
    EXPECT_EQ(hidden->frame().size, (ui::Size{0, 0}));
    app.advance(std::chrono::seconds(10));
    EXPECT_EQ(only(), hidden);
    CustomToastView::toast("下一条");
    EXPECT_EQ(hidden->superview(), nullptr);
    app.advance(std::chrono::seconds(3));
  }
}

TEST_F(CustomToastViewTest, AnEmptyTextShowsTheMarginsAlone) {
  for (long style : {0L, 3L, 4L}) {
    CustomToastView::toast("", style);
    auto toast = only();
    ASSERT_TRUE(toast);
    // With no text, only the two 10-point margins remain in each direction.
    EXPECT_EQ(toast->frame().size, (ui::Size{20, 20})) << style;
    app.advance(std::chrono::seconds(3));
  }
}

TEST_F(CustomToastViewTest, HidingToastsOfAViewWithoutToastsChangesNothing) {
  auto panel = std::make_shared<ui::View>(Rect(0, 0, 10, 10));
  window->addSubview(panel);
  // Returns the number of toasts removed and leaves other subviews alone.
  EXPECT_EQ(CustomToastView::hideAllToastsForView(*window), 0u);
  EXPECT_EQ(window->subviews().size(), 1u);
  CustomToastView::toast("一", 0, ui::Color::redColor());
  // The third argument sets the background colour.
  EXPECT_EQ(only()->bgColor(), ui::Color::redColor());
  EXPECT_EQ(CustomToastView::hideAllToastsForView(*window), 1u);
  EXPECT_TRUE(toasts().empty());
}

}  // namespace
