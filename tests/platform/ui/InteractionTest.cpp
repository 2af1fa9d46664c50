/*
 * Tests that drive views in the fixture's window through the Interaction helpers (tap, tapText,
 * longPress, pan, type and a held finger) and check each ActionResult's ok flag and why text, the
 * control and recognizer callbacks that fired, and the animator's records. Time moves only through
 * app.advance, so animation completions and the held-touch timestamps are exact.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextInput.h"
#include "support/UiTest.h"

namespace {

using ui::Rect;

// A fixture whose buttons all feed one counter, so every case can check how many taps got through.
class InteractionTest : public velmo_test::UiTest {
 protected:
  // The title lets tapText find the button by its text. The returned pointer lets a case change
  // the button later.
  std::shared_ptr<ui::Button> addButton(Rect frame) {
    auto button = std::make_shared<ui::Button>(frame);
    button->setTitle("确定", ui::ControlState::Normal);
    button->addTarget(ui::ControlEvents::TouchUpInside, [this](ui::Control&) { ++taps; });
    window->addSubview(button);
    return button;
  }
  int taps = 0;
};

TEST_F(InteractionTest, AViewThatAPersonCannotTouchDoesNotReceiveTheTap) {
  auto button = addButton({10, 10, 100, 40});
  // A first tap on the untouched button must work, so any later refusal comes from the spoiled
  // state alone.
  ASSERT_ACTS(ui::tapText("确定"));
  EXPECT_EQ(taps, 1);

  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::function<void()> mend;
    const char* reason;
  };
  // The mask is as large as the window's bounds, so once it is added as the last subview it lies
  // over the button.
  std::shared_ptr<ui::View> mask = std::make_shared<ui::View>(window->bounds());
  // Each case spoils the button and then mends it, so every case starts from a tappable button.
  // reason is a substring expected in why.
  const std::vector<Case> cases = {
      {"hidden", [&] { button->setHidden(true); }, [&] { button->setHidden(false); }, "hidden"},
      {"transparent", [&] { button->setAlpha(0); }, [&] { button->setAlpha(1); }, "transparent"},
      {"no interaction", [&] { button->setUserInteractionEnabled(false); },
       [&] { button->setUserInteractionEnabled(true); }, "does not take touches"},
      {"window mask", [&] { window->addSubview(mask); }, [&] { mask->removeFromSuperview(); }, "covered by"},
      {"off its superview",
       [&] {
         // At x 400 the frame lies past the right edge of the superview, so the refusal is
         // expected to say "outside".
         button->setFrame({400, 10, 100, 40});
       },
       [&] {
         button->setFrame({10, 10, 100, 40});
       },
       "outside"},
  };
  for (const auto& c : cases) {
    c.spoil();
    ui::ActionResult result = ui::tap(*button);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_NE(result.why.find(c.reason), std::string::npos) << c.name << ": " << result.why;
    c.mend();
  }
  // Still 1: none of the refused taps fired TouchUpInside.
  EXPECT_EQ(taps, 1);
  // No view carries this title, so tapText has nothing to press.
  EXPECT_FALSE(ui::tapText("没有").ok);
}

TEST_F(InteractionTest, GesturesAreDeliveredToTheirRecognizers) {
  // The label sits at (10,10) inside the view. Its centre, (25,25) in its own space, is (35,35) in
  // the view's space, which is the point the double tap reports.
  auto view = std::make_shared<ui::View>(Rect(0, 100, 200, 200));
  auto label = std::make_shared<ui::View>(Rect(10, 10, 50, 50));
  view->addSubview(label);
  window->addSubview(view);
  std::vector<std::string> seen;
  auto doubleTap = std::make_shared<ui::TapGestureRecognizer>();
  doubleTap->setNumberOfTapsRequired(2);
  doubleTap->addTarget(
      [&](ui::GestureRecognizer& g) { seen.push_back("double at " + ui::toString(g.locationInView(g.view()))); });
  auto press = std::make_shared<ui::LongPressGestureRecognizer>();
  press->addTarget([&](ui::GestureRecognizer& g) {
    // The target runs for each state change it gets. Any state other than Began is written as
    // "press ended".
    seen.push_back(g.state() == ui::GestureState::Began ? "press began" : "press ended");
  });
  auto drag = std::make_shared<ui::PanGestureRecognizer>();
  drag->addTarget([&](ui::GestureRecognizer& g) {
    // The cast holds because this target is added only to the pan recognizer.
    auto& pan = static_cast<ui::PanGestureRecognizer&>(g);
    if (g.state() == ui::GestureState::Ended) {
      // Only the Ended call is recorded, so the final translation and velocity appear once.
      seen.push_back("pan " + ui::toString(pan.translationInView()) + " " + ui::toString(pan.velocityInView()));
    }
  });
  view->addGestureRecognizer(doubleTap);
  view->addGestureRecognizer(press);
  view->addGestureRecognizer(drag);

  // A tap on the subview reaches the recognizer of its superview, at the tapped point.
  EXPECT_FALSE(ui::tap(*label).ok);  // nothing wants a single tap
  EXPECT_ACTS(ui::tap(*label, 2));
  EXPECT_FALSE(ui::longPress(*view, 0.2).ok);  // shorter than the minimum
  EXPECT_ACTS(ui::longPress(*view, 0.6));
  // The expected entry repeats the translation and velocity passed in, so the pan reports them
  // unchanged.
  EXPECT_ACTS(ui::pan(*view, {0, -80}, {0, -300}));
  EXPECT_EQ(seen,
            (std::vector<std::string>{"double at (35,35)", "press began", "press ended", "pan (0,-80) (0,-300)"}));
  // With the recognizer disabled, nothing wants a double tap, and the same gesture is refused.
  doubleTap->setEnabled(false);
  EXPECT_FALSE(ui::tap(*label, 2).ok);
}

TEST_F(InteractionTest, TypingNeedsAViewThatTakesText) {
  // A minimal text input: focusing always succeeds and sets focused, and inserted text is
  // appended.
  struct Field : ui::View, ui::TextInput {
    using View::View;
    bool becomeFirstResponder() override { return focused = true; }
    void insertText(std::string_view t) override { text += t; }
    void deleteBackward() override {}
    bool focused = false;
    std::string text;
  };
  auto field = std::make_shared<Field>(Rect(0, 100, 200, 30));
  auto plain = std::make_shared<ui::View>(Rect(0, 200, 200, 30));
  window->addSubview(field);
  window->addSubview(plain);
  // type must focus the field first and then insert the whole string.
  EXPECT_ACTS(ui::type(*field, "13800000000"));
  EXPECT_TRUE(field->focused);
  EXPECT_EQ(field->text, "13800000000");
  // A view without TextInput cannot take typing, so the helper fails instead of typing.
  EXPECT_FALSE(ui::type(*plain, "x").ok);
}

// A scanning bar animates ten times a second for as long as its screen is shown.
TEST_F(InteractionTest, AnEndlessRunOfAnimationsKeepsOnlyTheLatestRecords) {
  auto view = std::make_shared<ui::View>(Rect(0, 0, 10, 10));
  int completed = 0;
  // Four times the kept count, so the oldest three quarters of the records must be dropped.
  const size_t runs = ui::Animator::kKeptRecords * 4;
  for (size_t i = 0; i < runs; ++i) {
    // Each run's duration is 1 ms longer than the one before, so a record's duration tells which
    // run it came from.
    ui::View::animate(
        0.1 + static_cast<double>(i) / 1000, 0, ui::AnimationOptions::None, [&] { view->setAlpha(0.5); },
        [&](bool) { ++completed; });
  }
  const auto& records = ui::Animator::current().records();
  EXPECT_EQ(records.size(), ui::Animator::kKeptRecords);
  // The newest kept record is the last run, i = runs - 1.
  EXPECT_DOUBLE_EQ(records.back().duration, 0.1 + static_cast<double>(runs - 1) / 1000);
  // Every animation still completes, whether or not its record is kept.
  app.advance(std::chrono::seconds(2));
  EXPECT_EQ(completed, static_cast<int>(runs));
  // records is a reference, so these checks read the animator's list as it stands after the clock
  // moved.
  EXPECT_TRUE(records.back().finished);
  EXPECT_TRUE(records.front().finished);
}

TEST_F(InteractionTest, AnimationsCompleteOnTheProcessClockOrAtOnceWhenDisabled) {
  auto view = std::make_shared<ui::View>(Rect(0, 0, 10, 10));
  bool done = false;
  ui::View::animate(
      0.3, 0.2, ui::AnimationOptions::AllowUserInteraction, [&] { view->setAlpha(0); },
      [&](bool finished) { done = finished; });
  EXPECT_EQ(view->alpha(), 0);  // the new value holds at once
  const auto& record = ui::Animator::current().records().back();
  EXPECT_EQ(record.duration, 0.3);
  EXPECT_EQ(record.delay, 0.2);
  EXPECT_TRUE(ui::hasOption(record.options, ui::AnimationOptions::AllowUserInteraction));
  // Completion is due at delay plus duration, 0.2 + 0.3 = 0.5 s, so 499 ms falls 1 ms short.
  app.advance(std::chrono::milliseconds(499));
  EXPECT_FALSE(done);
  app.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(done);
  EXPECT_TRUE(ui::Animator::current().records().back().finished);

  // What a person sees moves there over the animation; the view's own values changed at once.
  ui::View::animate(1, [&] {
    view->setFrame({100, 0, 10, 10});
    view->setAlpha(1);
  });
  // A quarter of the 1 s animation: x goes 0 to 100 and shows 25, and alpha goes 0 to 1 and shows
  // 0.25, so the presented values move linearly.
  app.advance(std::chrono::milliseconds(250));
  EXPECT_EQ(view->frame(), ui::Rect(100, 0, 10, 10));
  EXPECT_EQ(view->presentationFrame(), ui::Rect(25, 0, 10, 10));
  EXPECT_DOUBLE_EQ(view->presentationAlpha(), 0.25);
  app.advance(std::chrono::milliseconds(750));
  EXPECT_EQ(view->presentationFrame(), view->frame());
  view->setFrame({0, 0, 10, 10});  // a change outside an animation shows at once
  EXPECT_EQ(view->presentationFrame(), view->frame());

  // With animations disabled, the completion is expected to run inside the animate call itself.
  ui::View::setAnimationsEnabled(false);
  bool atOnce = false;
  ui::View::animate(
      5, [] {}, [&](bool) { atOnce = true; });
  EXPECT_TRUE(atOnce);

  ui::View::setAnimationsEnabled(true);
  // A keyed animation stays readable under its key until its 0.25 s duration ends, and then it is
  // removed.
  view->addAnimation({"transform.translation.y", {0, -20, 0}, {}, 0.25}, "bounce");
  ASSERT_NE(view->animationForKey("bounce"), nullptr);
  EXPECT_EQ(view->animationForKey("bounce")->values, (std::vector<double>{0, -20, 0}));
  app.advance(std::chrono::milliseconds(250));
  EXPECT_EQ(view->animationForKey("bounce"), nullptr);
}

}  // namespace

namespace {

// A held finger on a button that writes down each touch event with the seconds on the Process clock.
class HeldTouchTest : public velmo_test::UiTest {
 protected:
  // Each control event is written down with its name and the whole seconds since start, rounded by
  // lround.
  HeldTouchTest() {
    button = std::make_shared<ui::Button>(Rect(20, 400, 200, 45));
    button->setTitle("按住 说话", ui::ControlState::Normal);
    const std::vector<std::pair<ui::ControlEvents, const char*>> names = {
        {ui::ControlEvents::TouchDown, "down"},
        {ui::ControlEvents::TouchDragExit, "exit"},
        {ui::ControlEvents::TouchDragEnter, "enter"},
        {ui::ControlEvents::TouchUpInside, "up inside"},
        {ui::ControlEvents::TouchUpOutside, "up outside"},
        {ui::ControlEvents::TouchCancel, "cancel"}};
    for (const auto& [event, name] : names) {
      // The name is copied into a std::string because the target lambda outlives the names vector.
      button->addTarget(event, [this, name = std::string(name)](ui::Control&) {
        events.push_back(name + " " + std::to_string(std::lround(ui::Animator::now() - start)));
      });
    }
    window->addSubview(button);
    // start is read after setup, so the first press records 0.
    start = ui::Animator::now();
  }

  std::shared_ptr<ui::Button> button;
  std::vector<std::string> events;
  double start = 0;
};

TEST_F(HeldTouchTest, TheFingerStaysDownWhileTheClockRunsAndLiftsWhereItIs) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;  // each after a second of the clock
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      {"lift inside", {"up"}, {"down 0", "up inside 1"}},
      {"slide off and lift", {"out", "up"}, {"down 0", "exit 1", "up outside 2"}},
      {"off and back on", {"out", "in", "up"}, {"down 0", "exit 1", "enter 2", "up inside 3"}},
      {"sliding where it already is", {"in", "out", "out", "up"}, {"down 0", "exit 2", "up outside 4"}},
      {"taken by the system", {"cancel"}, {"down 0", "cancel 1"}},
  };
  for (const auto& c : cases) {
    events.clear();
    // Restarting the clock offset for each case makes every case's times begin at 0.
    start = ui::Animator::now();
    ui::HeldTouch finger;
    ASSERT_ACTS(finger.press(*button));
    EXPECT_TRUE(button->isHighlighted()) << c.name;
    for (const auto& step : c.steps) {
      app.advance(std::chrono::seconds(1));
      // Cancel returns no result, so done stays a success for that step.
      ui::ActionResult done = ui::ActionResult::success();
      if (step == "up") done = finger.release();
      if (step == "out") done = finger.dragOut();
      if (step == "in") done = finger.dragIn();
      if (step == "cancel") finger.cancel();
      EXPECT_TRUE(done.ok) << c.name << ": " << done.why;
      if (step == "out" || step == "in") {
        // The highlight follows whether the finger is over the button.
        EXPECT_EQ(button->isHighlighted(), finger.isInside()) << c.name;
      }
    }
    EXPECT_EQ(events, c.events) << c.name;
    // Each case must leave the finger up and the button neither tracking nor highlighted, so the
    // next press starts clean.
    EXPECT_FALSE(finger.isDown()) << c.name;
    EXPECT_FALSE(button->isTracking()) << c.name;
    EXPECT_FALSE(button->isHighlighted()) << c.name;
  }
}

TEST_F(HeldTouchTest, AFingerThatCannotBeDownOrIsLostSaysSo) {
  ui::HeldTouch finger;
  // A finger that was never pressed cannot lift or drag.
  EXPECT_FALSE(finger.release().ok);
  EXPECT_FALSE(finger.dragOut().ok);

  // Only a control that a person can touch, and enabled, takes the finger.
  auto plain = std::make_shared<ui::View>(Rect(0, 0, 50, 50));
  window->addSubview(plain);
  EXPECT_NE(finger.press(*plain).why.find("nothing answers a held touch"), std::string::npos);
  button->setEnabled(false);
  EXPECT_NE(finger.press(*button).why.find("disabled"), std::string::npos);
  button->setEnabled(true);
  button->setHidden(true);
  EXPECT_NE(finger.press(*button).why.find("hidden"), std::string::npos);
  button->setHidden(false);
  // A refused press fires no control event at all.
  EXPECT_TRUE(events.empty());

  ASSERT_ACTS(finger.press(*button));
  // A finger already down cannot press a second time.
  EXPECT_FALSE(finger.press(*button).ok);

  // The button leaves the screen under the finger: lifting it is a cancel, and said.
  button->removeFromSuperview();
  ui::ActionResult lifted = finger.release();
  EXPECT_NE(lifted.why.find("left the screen"), std::string::npos) << lifted.why;
  // No clock passed, so both the down and the cancel are stamped 0.
  EXPECT_EQ(events, (std::vector<std::string>{"down 0", "cancel 0"}));

  // A finger forgotten while down is cancelled with its holder; one whose button is gone just ends.
  window->addSubview(button);
  events.clear();
  {
    ui::HeldTouch forgotten;
    ASSERT_ACTS(forgotten.press(*button));
    // The finger that was moved from is no longer down, so only moved cancels when the scope ends.
    // That gives the single "cancel 0" below.
    ui::HeldTouch moved = std::move(forgotten);
    EXPECT_FALSE(forgotten.isDown());
    EXPECT_TRUE(moved.isDown());
  }
  EXPECT_EQ(events, (std::vector<std::string>{"down 0", "cancel 0"}));
  ASSERT_ACTS(finger.press(*button));
  button->removeFromSuperview();
  // With the window and the fixture both letting go of the button, release is expected to report
  // it gone and still leave the finger up.
  button.reset();
  EXPECT_NE(finger.release().why.find("gone"), std::string::npos);
  EXPECT_FALSE(finger.isDown());
}

}  // namespace
