#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "chatkit/ScrollViewXHkeyboardControl.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "support/UiTest.h"

using namespace std::chrono_literals;
namespace kc = xh_keyboard_control;

namespace {

std::string options(ui::AnimationOptions o) { return std::to_string(static_cast<uint32_t>(o)); }

// A message table over the whole window with every block writing to a log, and a field that raises the
// keyboard (216 high: it rests at y 352 on the 568-point screen).
class KeyboardControlTest : public velmo_test::UiTest {
 protected:
  KeyboardControlTest() {
    table = std::make_shared<ui::ScrollView>(window->bounds());
    window->addSubview(table);
    field = std::make_shared<ui::TextField>(ui::Rect(10, 300, 300, 30));
    window->addSubview(field);
    install(*table);
  }

  void install(ui::ScrollView& scroll) {
    kc::setKeyboardWillChange(scroll, [this](ui::Rect end, ui::AnimationOptions o, double duration, bool showing) {
      log.push_back("will change " + ui::toString(end) + " options " + options(o) + " " +
                    std::to_string(duration).substr(0, 4) + (showing ? " showing" : " hiding"));
    });
    kc::setKeyboardDidChange(scroll, [this](bool shown) { log.push_back(shown ? "did show" : "did hide"); });
    kc::setKeyboardDidScrollToPoint(scroll, [this](ui::Point p) { log.push_back("moved to " + ui::toString(p)); });
    kc::setKeyboardWillSnapBackToPoint(scroll,
                                       [this](ui::Point p) { log.push_back("snaps back to " + ui::toString(p)); });
    kc::setKeyboardWillBeDismissed(scroll, [this] { log.push_back("will be dismissed"); });
    kc::setKeyboardDidHide(scroll, [this] { log.push_back("dismissed"); });
  }

  // The keyboard up and shown, the drag switched on, the bar 45 high.
  std::shared_ptr<ui::View> raiseKeyboard() {
    kc::setupPanGestureControlKeyboardHide(*table, true);
    kc::setMessageInputBarHeight(*table, 45);
    EXPECT_ACTS(ui::type(*field, "你好"));
    app.advance(250ms);
    log.clear();
    return kc::keyboardView(*table);
  }

  // A drag whose finger passes through the window's y values (the table fills the window and does not scroll),
  // leaving at `velocity`.
  ui::ActionResult dragFingerThrough(const std::vector<double>& ys, double velocity) {
    std::vector<ui::Point> offsets;
    for (double y : ys) offsets.push_back({0, table->bounds().midY() - y});
    return ui::dragThrough(*table, offsets, {0, velocity});
  }

  std::shared_ptr<ui::ScrollView> table;
  std::shared_ptr<ui::TextField> field;
  std::vector<std::string> log;
};

TEST_F(KeyboardControlTest, TheKeyboardsNotificationsReachTheBlocksWithItsFramesCurveAndDuration) {
  EXPECT_EQ(kc::keyboardView(*table), nullptr);
  EXPECT_EQ(kc::messageInputBarHeight(*table), 0);
  kc::setupPanGestureControlKeyboardHide(*table, false);

  ASSERT_ACTS(ui::type(*field, "1"));
  EXPECT_EQ(log, (std::vector<std::string>{"will change (0,352,320,216) options 0 0.25 showing"}));
  EXPECT_EQ(kc::keyboardView(*table), nullptr);
  app.advance(250ms);
  EXPECT_EQ(log.back(), "did show");
  // The view found is the one that carries the keyboard on and off the screen.
  auto keyboard = kc::keyboardView(*table);
  ASSERT_NE(keyboard, nullptr);
  EXPECT_EQ(keyboard, ui::Keyboard::shared().hostView());
  EXPECT_EQ(kc::findKeyboard()->superview(), keyboard);

  // Going down: will change with the frame below the screen; did hide leaves the keyboard view visible.
  log.clear();
  keyboard->setHidden(true);
  EXPECT_TRUE(field->resignFirstResponder());
  app.advance(250ms);
  EXPECT_EQ(log, (std::vector<std::string>{"will change (0,568,320,216) options 0 0.25 hiding", "did hide"}));
  EXPECT_FALSE(keyboard->isHidden());

  // A will-show unhides the keyboard view before the block runs.
  keyboard->setHidden(true);
  ASSERT_ACTS(ui::type(*field, "2"));
  EXPECT_FALSE(keyboard->isHidden());
  app.advance(250ms);

  // Each curve becomes its animation options; a notification without the keyboard's facts reads as zeros.
  struct Case {
    long curve;
    ui::AnimationOptions options;
  };
  const std::vector<Case> curves = {{0, ui::AnimationOptions::CurveEaseInOut}, {1, ui::AnimationOptions::CurveEaseIn},
                                    {2, ui::AnimationOptions::CurveEaseOut},   {3, ui::AnimationOptions::CurveLinear},
                                    {7, ui::AnimationOptions::None},           {-1, ui::AnimationOptions::None}};
  auto& center = platform::NotificationCenter::defaultCenter();
  for (const auto& c : curves) {
    EXPECT_EQ(kc::animationOptionsForCurve(c.curve), c.options) << c.curve;
    log.clear();
    center.post(ui::kKeyboardWillShowNotification, {}, ui::KeyboardInfo{{}, {0, 300, 320, 268}, c.curve, 0.4});
    EXPECT_EQ(log,
              (std::vector<std::string>{"will change (0,300,320,268) options " + options(c.options) + " 0.40 showing"}))
        << c.curve;
  }
  log.clear();
  center.post(ui::kKeyboardWillHideNotification);
  EXPECT_EQ(log, (std::vector<std::string>{"will change (0,0,0,0) options 0 0.00 hiding"}));

  // Off: nothing reaches the blocks. Twice on without the removal: every notification twice.
  kc::disSetupPanGestureControlKeyboardHide(*table, false);
  log.clear();
  center.post(ui::kKeyboardDidHideNotification);
  EXPECT_TRUE(log.empty());
  kc::setupPanGestureControlKeyboardHide(*table, false);
  kc::setupPanGestureControlKeyboardHide(*table, false);
  center.post(ui::kKeyboardDidHideNotification);
  EXPECT_EQ(log, (std::vector<std::string>{"did hide", "did hide"}));
  kc::disSetupPanGestureControlKeyboardHide(*table, false);
  log.clear();
  center.post(ui::kKeyboardDidHideNotification);
  EXPECT_TRUE(log.empty());
}

TEST_F(KeyboardControlTest, ADragMovesTheKeyboardBetweenWhereItStartedAndTheBottomOfTheScreen) {
  auto keyboard = raiseKeyboard();
  ASSERT_NE(keyboard, nullptr);

  // Finger plus bar never reach the keyboard's top (352): it stays.
  ASSERT_ACTS(dragFingerThrough({250, 300, 307}, -50));
  EXPECT_EQ(keyboard->frame().y(), 352);
  EXPECT_EQ(log, (std::vector<std::string>{"snaps back to (0,352)"}));

  // Down 50 points with the finger, then the finger goes up past the start and far below the screen: the
  // keyboard follows but never rises above 352 nor sinks below 568.
  log.clear();
  ASSERT_ACTS(dragFingerThrough({357, 200, 700, 357}, -80));
  EXPECT_EQ(log, (std::vector<std::string>{"moved to (0,402)", "moved to (0,352)", "moved to (0,568)",
                                           "moved to (0,402)", "snaps back to (0,352)"}));
  // Let go while moving up: it snaps back over 0.2 s.
  EXPECT_EQ(keyboard->frame().y(), 352);
  const auto& snap = ui::Animator::current().records().back();
  EXPECT_EQ(snap.duration, 0.2);
  EXPECT_EQ(snap.options, ui::AnimationOptions::CurveEaseOut);
  EXPECT_EQ(keyboard->presentationFrame().y(), 402);
  app.advance(200ms);
  EXPECT_EQ(keyboard->presentationFrame().y(), 352);
  EXPECT_FALSE(keyboard->isHidden());

  // Moved and let go while moving down: it slides off the bottom over 0.3 s, then hides and goes back.
  log.clear();
  ASSERT_ACTS(dragFingerThrough({400}, 300));
  EXPECT_EQ(log, (std::vector<std::string>{"moved to (0,445)", "will be dismissed"}));
  EXPECT_EQ(keyboard->frame().y(), 568);
  EXPECT_EQ(ui::Animator::current().records().back().duration, 0.3);
  EXPECT_FALSE(keyboard->isHidden());
  app.advance(299ms);
  EXPECT_EQ(log.size(), 2u);
  app.advance(1ms);
  EXPECT_EQ(log.back(), "dismissed");
  EXPECT_TRUE(keyboard->isHidden());
  EXPECT_EQ(keyboard->frame().y(), 352);

  // A hidden keyboard is not dragged.
  log.clear();
  ASSERT_ACTS(dragFingerThrough({450}, 300));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(keyboard->frame().y(), 352);
}

TEST_F(KeyboardControlTest, ADownwardFlingWithoutMovingTheKeyboardSnapsBackAndDragsStopWithTheSwitch) {
  auto keyboard = raiseKeyboard();
  ASSERT_NE(keyboard, nullptr);
  // Moving down fast, but the keyboard never moved: no dismissal.
  ASSERT_ACTS(dragFingerThrough({290}, 500));
  EXPECT_EQ(log, (std::vector<std::string>{"snaps back to (0,352)"}));

  // With the switch off, drags leave the keyboard alone, yet the notifications still come when switched on
  // without the drag.
  kc::disSetupPanGestureControlKeyboardHide(*table, true);
  kc::setupPanGestureControlKeyboardHide(*table, false);
  log.clear();
  ASSERT_ACTS(dragFingerThrough({400}, 300));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(keyboard->frame().y(), 352);
  EXPECT_TRUE(field->resignFirstResponder());
  EXPECT_EQ(log.front(), "will change (0,568,320,216) options 0 0.25 hiding");
  kc::disSetupPanGestureControlKeyboardHide(*table, false);
}

TEST_F(KeyboardControlTest, AThrownKeyboardOfATextViewTakesItsFocusWithIt) {
  // A text view is itself a scroll view: dragging its keyboard away ends its editing.
  auto notes = std::make_shared<ui::TextView>(window->bounds());
  window->addSubview(notes);
  install(*notes);
  kc::setupPanGestureControlKeyboardHide(*notes, true);
  ASSERT_ACTS(ui::type(*notes, "备注"));
  app.advance(250ms);
  ASSERT_NE(kc::keyboardView(*notes), nullptr);
  log.clear();
  const double middle = notes->bounds().midY();
  ASSERT_ACTS(ui::dragThrough(*notes, {{0, middle - 420}}, {0, 300}));
  app.advance(300ms);
  EXPECT_FALSE(notes->isFirstResponder());
  EXPECT_FALSE(ui::Keyboard::shared().isVisible());
  EXPECT_EQ(log, (std::vector<std::string>{"moved to (0,420)", "will be dismissed",
                                           "will change (0,568,320,216) options 0 0.25 hiding", "dismissed"}));
  app.advance(250ms);
  EXPECT_EQ(log.back(), "did hide");
  kc::disSetupPanGestureControlKeyboardHide(*notes, true);
}

}  // namespace
