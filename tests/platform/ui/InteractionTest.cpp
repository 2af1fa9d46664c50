#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextInput.h"
#include "support/UiTest.h"

namespace {

using ui::Rect;

class InteractionTest : public velmo_test::UiTest {
 protected:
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
  ASSERT_ACTS(ui::tapText("确定"));
  EXPECT_EQ(taps, 1);

  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::function<void()> mend;
    const char* reason;
  };
  std::shared_ptr<ui::View> mask = std::make_shared<ui::View>(window->bounds());
  const std::vector<Case> cases = {
      {"hidden", [&] { button->setHidden(true); }, [&] { button->setHidden(false); }, "hidden"},
      {"transparent", [&] { button->setAlpha(0); }, [&] { button->setAlpha(1); }, "transparent"},
      {"no interaction", [&] { button->setUserInteractionEnabled(false); },
       [&] { button->setUserInteractionEnabled(true); }, "does not take touches"},
      {"window mask", [&] { window->addSubview(mask); }, [&] { mask->removeFromSuperview(); }, "covered by"},
      {"off its superview",
       [&] {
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
  EXPECT_EQ(taps, 1);
  EXPECT_FALSE(ui::tapText("没有").ok);
}

TEST_F(InteractionTest, GesturesAreDeliveredToTheirRecognizers) {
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
    seen.push_back(g.state() == ui::GestureState::Began ? "press began" : "press ended");
  });
  auto drag = std::make_shared<ui::PanGestureRecognizer>();
  drag->addTarget([&](ui::GestureRecognizer& g) {
    auto& pan = static_cast<ui::PanGestureRecognizer&>(g);
    if (g.state() == ui::GestureState::Ended) {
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
  EXPECT_ACTS(ui::pan(*view, {0, -80}, {0, -300}));
  EXPECT_EQ(seen,
            (std::vector<std::string>{"double at (35,35)", "press began", "press ended", "pan (0,-80) (0,-300)"}));
  doubleTap->setEnabled(false);
  EXPECT_FALSE(ui::tap(*label, 2).ok);
}

TEST_F(InteractionTest, TypingNeedsAViewThatTakesText) {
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
  EXPECT_ACTS(ui::type(*field, "13800000000"));
  EXPECT_TRUE(field->focused);
  EXPECT_EQ(field->text, "13800000000");
  EXPECT_FALSE(ui::type(*plain, "x").ok);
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
  app.advance(std::chrono::milliseconds(250));
  EXPECT_EQ(view->frame(), ui::Rect(100, 0, 10, 10));
  EXPECT_EQ(view->presentationFrame(), ui::Rect(25, 0, 10, 10));
  EXPECT_DOUBLE_EQ(view->presentationAlpha(), 0.25);
  app.advance(std::chrono::milliseconds(750));
  EXPECT_EQ(view->presentationFrame(), view->frame());
  view->setFrame({0, 0, 10, 10});  // a change outside an animation shows at once
  EXPECT_EQ(view->presentationFrame(), view->frame());

  ui::View::setAnimationsEnabled(false);
  bool atOnce = false;
  ui::View::animate(
      5, [] {}, [&](bool) { atOnce = true; });
  EXPECT_TRUE(atOnce);

  ui::View::setAnimationsEnabled(true);
  view->addAnimation({"transform.translation.y", {0, -20, 0}, {}, 0.25}, "bounce");
  ASSERT_NE(view->animationForKey("bounce"), nullptr);
  EXPECT_EQ(view->animationForKey("bounce")->values, (std::vector<double>{0, -20, 0}));
  app.advance(std::chrono::milliseconds(250));
  EXPECT_EQ(view->animationForKey("bounce"), nullptr);
}

}  // namespace
