// The keyboard among the screens as a person meets it: it leaves with the input that has it when that input's
// screen goes, it moves as it announces, it hides what lies under it from the finger, and the system's sheets and
// alerts stand above it and take the taps where they are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/intl/DeviceLocale.h"
#include "platform/runtime/Process.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewQuery.h"
#include "support/DrawnInk.h"
#include "support/UiTest.h"

namespace {

using std::chrono::milliseconds;
using ui::Rect;

bool isBoard(const ui::Color& c) { return c.red255() == 209 && c.green255() == 213 && c.blue255() == 219; }

// A screen with one text field; the field takes the keyboard as the screen is about to show when asked to.
class FieldScreen : public ui::ViewController {
 public:
  explicit FieldScreen(bool focusOnAppearing = false) : focusOnAppearing_(focusOnAppearing) {}
  void viewDidLoad() override {
    view()->setBackgroundColor(ui::Color::whiteColor());
    field = std::make_shared<ui::TextField>(Rect(10, 100, 300, 30));
    view()->addSubview(field);
  }
  void viewWillAppear(bool) override {
    if (focusOnAppearing_) field->becomeFirstResponder();
  }
  std::shared_ptr<ui::TextField> field;

 private:
  bool focusOnAppearing_;
};

// A delegate that would keep editing for ever.
struct Stubborn : ui::TextFieldDelegate {
  bool textFieldShouldEndEditing(ui::TextField&) override { return false; }
};

class KeyboardAmongScreensTest : public velmo_test::UiTest {
 protected:
  KeyboardAmongScreensTest() {
    EXPECT_TRUE(platform::intl::DeviceLocale::current().setLocale("zh_CN"));
    window->setBackgroundColor(ui::Color::whiteColor());
    auto& center = app.process().notificationCenter();
    for (const char* name : {ui::kKeyboardWillShowNotification, ui::kKeyboardDidShowNotification,
                             ui::kKeyboardWillHideNotification, ui::kKeyboardDidHideNotification}) {
      tokens.push_back(center.addObserver(name, [this](const platform::Notification& n) { heard.push_back(n.name); }));
    }
  }

  // The keyboard comes to rest where it was going.
  void settle() { app.advance(milliseconds(250)); }
  // Time the app takes at its work: the clock moves on, and nothing that falls due meanwhile runs.
  static void pass(int ms) {
    auto& clock = platform::Process::current().manualClock();
    clock.advanceTo(clock.now() + milliseconds(ms));
  }
  // How much of the keyboard's grey the screen's picture shows where the keyboard stands when up.
  static int boardShown() {
    auto picture = ui::renderScreen();
    return picture ? velmo_test::inkPixels(*picture, ui::Keyboard::shared().frame(), isBoard) : -1;
  }
  static std::shared_ptr<ui::KeyboardKey> key(const std::string& title) {
    return ui::Keyboard::shared().keyboardView()->keyTitled(title);
  }

  std::vector<std::string> heard;
  std::vector<platform::ObserverToken> tokens;
};

// However the input leaves its window, it gives the keyboard up at once with the hide announcement, the keyboard
// goes down and the picture shows the screen where it stood; moved within its window, or handed to the next
// screen's input, it stays up without a word.
TEST_F(KeyboardAmongScreensTest, AnInputThatLeavesItsWindowTakesTheKeyboardWithIt) {
  struct Case {
    const char* name;
    // Puts an input on the screen and gives it the keyboard; returns it.
    std::function<std::shared_ptr<ui::View>()> show;
    // What takes it off (or not).
    std::function<void(ui::View& input)> act;
    bool goes;
  };
  std::shared_ptr<ui::NavigationController> stack;
  std::shared_ptr<FieldScreen> screen;
  const auto onStack = [&] {
    stack = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window->setRootViewController(stack);
    screen = std::make_shared<FieldScreen>();
    stack->pushViewController(screen, false);
    EXPECT_TRUE(screen->field->becomeFirstResponder());
    return screen->field;
  };
  const auto presented = [&] {
    auto base = std::make_shared<ui::ViewController>();
    window->setRootViewController(base);
    screen = std::make_shared<FieldScreen>();
    base->presentViewController(screen, false);
    EXPECT_TRUE(screen->field->becomeFirstResponder());
    return screen->field;
  };
  const auto inWindow = [&](std::shared_ptr<ui::View> input) {
    auto box = std::make_shared<ui::View>(Rect(0, 80, 320, 200));
    window->addSubview(box);
    box->addSubview(input);
    EXPECT_TRUE(dynamic_cast<ui::TextInput&>(*input).becomeFirstResponder());
    return input;
  };
  const auto field = [] { return std::make_shared<ui::TextField>(Rect(10, 10, 300, 30)); };
  auto stubborn = std::make_shared<Stubborn>();
  const std::vector<Case> cases = {
      {"the field removed", [&] { return inWindow(field()); }, [](ui::View& input) { input.removeFromSuperview(); },
       true},
      {"a text view removed", [&] { return inWindow(std::make_shared<ui::TextView>(Rect(10, 10, 300, 60))); },
       [](ui::View& input) { input.removeFromSuperview(); }, true},
      {"its superview removed", [&] { return inWindow(field()); },
       [](ui::View& input) { input.superview()->removeFromSuperview(); }, true},
      {"moved into a view in no window", [&] { return inWindow(field()); },
       [](ui::View& input) { std::make_shared<ui::View>()->addSubview(input.shared_from_this()); }, true},
      {"whose delegate would keep editing",
       [&] {
         auto held = field();
         held->setDelegate(stubborn);
         return inWindow(held);
       },
       [](ui::View& input) { input.superview()->removeFromSuperview(); }, true},
      {"its screen popped", onStack, [&](ui::View&) { stack->popViewControllerAnimated(true); }, true},
      {"a screen pushed over it", onStack,
       [&](ui::View&) { stack->pushViewController(std::make_shared<ui::ViewController>(), true); }, true},
      {"its sheet dismissed", presented, [&](ui::View&) { screen->dismissViewController(true); }, true},
      {"a sheet presented over it", onStack,
       [&](ui::View&) { stack->presentViewController(std::make_shared<ui::ViewController>(), true); }, true},
      {"moved within its window", [&] { return inWindow(field()); },
       [&](ui::View& input) { window->addSubview(input.shared_from_this()); }, false},
      {"the next screen's input taking over", onStack,
       [&](ui::View&) { stack->pushViewController(std::make_shared<FieldScreen>(true), true); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto input = c.show();
    settle();
    ASSERT_TRUE(ui::Keyboard::shared().isVisible());
    EXPECT_GT(boardShown(), 1000);
    heard.clear();
    c.act(*input);
    const bool stillHasIt = dynamic_cast<ui::TextInput&>(*input).isFirstResponder();
    if (c.goes) {
      // At once, as the screen begins to go, not once it has gone.
      EXPECT_EQ(heard, std::vector<std::string>{ui::kKeyboardWillHideNotification});
      EXPECT_FALSE(stillHasIt);
      EXPECT_FALSE(ui::Keyboard::shared().isVisible());
      EXPECT_EQ(ui::Keyboard::shared().firstResponder(), nullptr);
      app.advance(milliseconds(400));
      EXPECT_EQ(heard, (std::vector<std::string>{ui::kKeyboardWillHideNotification, ui::kKeyboardDidHideNotification}));
      EXPECT_EQ(boardShown(), 0) << ui::describeScreen();
    } else {
      app.advance(milliseconds(400));
      EXPECT_TRUE(ui::Keyboard::shared().isVisible());
      EXPECT_EQ(std::count(heard.begin(), heard.end(), ui::kKeyboardWillHideNotification), 0);
      EXPECT_GT(boardShown(), 1000);
      if (auto responder = ui::Keyboard::shared().firstResponder()) {
        dynamic_cast<ui::TextInput&>(*responder).resignFirstResponder();
      }
      settle();
    }
    if (stack) stack->dismissViewController(false);
    window->setRootViewController(nullptr);
    for (const auto& view : std::vector<std::shared_ptr<ui::View>>(window->subviews())) view->removeFromSuperview();
    stack.reset();
    screen.reset();
  }
}

// The keys travel over the time the keyboard announces, on the process clock, and a view moved in step with the
// announcement rides on them in every picture: up, and down again.
TEST_F(KeyboardAmongScreensTest, TheKeyboardMovesWithTheTimeItAnnouncesAndWhatFollowsItRidesOnIt) {
  auto input = std::make_shared<ui::TextField>(Rect(10, 60, 300, 30));
  window->addSubview(input);
  auto bar = std::make_shared<ui::View>(Rect(0, 524, 320, 44));
  bar->setBackgroundColor(ui::Color::rgb255(200, 40, 40));
  window->addSubview(bar);
  auto follow = app.process().notificationCenter().addObserver(
      ui::kKeyboardWillShowNotification, [&](const platform::Notification& n) {
        const auto& info = std::any_cast<const ui::KeyboardInfo&>(n.userInfo);
        ui::View::animate(info.animationDuration, [&] { bar->setFrame({0, info.frameEnd.minY() - 44, 320, 44}); });
      });
  auto lower = app.process().notificationCenter().addObserver(
      ui::kKeyboardWillHideNotification, [&](const platform::Notification& n) {
        const auto& info = std::any_cast<const ui::KeyboardInfo&>(n.userInfo);
        ui::View::animate(info.animationDuration, [&] { bar->setFrame({0, 524, 320, 44}); });
      });
  const auto isBar = [](const ui::Color& c) { return c.red255() == 200 && c.green255() == 40 && c.blue255() == 40; };
  struct Step {
    int afterMs;
    double keyboardTop;  // 216 points travelled in 0.25 s
  };
  const auto check = [&](const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.afterMs);
      app.advance(milliseconds(step.afterMs));
      EXPECT_NEAR(ui::Keyboard::shared().hostView()->presentationFrame().minY(), step.keyboardTop, 0.01);
      auto picture = ui::renderScreen();
      ASSERT_TRUE(picture);
      // The board's top edge, and the bar right on it, in the picture.
      const auto board = velmo_test::inkBounds(*picture, {0, 0, 320, 568}, isBoard);
      if (step.keyboardTop < 568) {
        ASSERT_TRUE(board);
        EXPECT_NEAR(board->minY(), step.keyboardTop, 0.5);
      } else {
        EXPECT_FALSE(board);
      }
      const auto drawnBar = velmo_test::inkBounds(*picture, {0, 0, 320, 568}, isBar);
      ASSERT_TRUE(drawnBar);
      EXPECT_NEAR(drawnBar->maxY(), std::min(step.keyboardTop, 568.0), 0.5);
    }
  };
  ASSERT_TRUE(input->becomeFirstResponder());
  check({{0, 568}, {100, 481.6}, {100, 395.2}, {50, 352}, {100, 352}});
  ASSERT_TRUE(input->resignFirstResponder());
  check({{0, 352}, {125, 460}, {125, 568}});
}

// As on the real clock, where time passes while the app works: a view that follows the announcement only after
// the receivers before it have taken 70 ms still starts with the keys, and a picture whose drawing takes 60 ms (a
// slow view in the app's window, drawn before the keyboard's) shows every layer at the moment it began. In each
// picture the bar stands right on the keys, up and down again.
TEST_F(KeyboardAmongScreensTest, AFollowerThatBeginsLateAndASlowPictureStillShowItOnTheKeys) {
  struct SlowToDraw : ui::View {
    using ui::View::View;
    void drawRect(ui::GraphicsContext&, const Rect&) override { pass(60); }
  };
  auto input = std::make_shared<ui::TextField>(Rect(10, 60, 300, 30));
  window->addSubview(input);
  window->addSubview(std::make_shared<SlowToDraw>(Rect(0, 100, 10, 10)));
  auto bar = std::make_shared<ui::View>(Rect(0, 524, 320, 44));
  bar->setBackgroundColor(ui::Color::rgb255(200, 40, 40));
  window->addSubview(bar);
  const auto follow = [&](const platform::Notification& n, double barTop) {
    pass(70);
    const auto& info = std::any_cast<const ui::KeyboardInfo&>(n.userInfo);
    ui::View::animate(info.animationDuration, [&] { bar->setFrame({0, barTop, 320, 44}); });
  };
  auto& center = app.process().notificationCenter();
  auto up = center.addObserver(ui::kKeyboardWillShowNotification, [&](const platform::Notification& n) {
    follow(n, std::any_cast<const ui::KeyboardInfo&>(n.userInfo).frameEnd.minY() - 44);
  });
  auto down =
      center.addObserver(ui::kKeyboardWillHideNotification, [&](const platform::Notification& n) { follow(n, 524); });
  const auto isBar = [](const ui::Color& c) { return c.red255() == 200 && c.green255() == 40 && c.blue255() == 40; };
  // Each picture begins where the last one's drawing left the clock: 70, 130, 190 and 250 ms into the move.
  const auto check = [&](const std::vector<double>& keyboardTops) {
    for (const double top : keyboardTops) {
      SCOPED_TRACE(top);
      auto picture = ui::renderScreen();
      ASSERT_TRUE(picture);
      const auto board = velmo_test::inkBounds(*picture, {0, 0, 320, 568}, isBoard);
      ASSERT_TRUE(board);
      EXPECT_NEAR(board->minY(), top, 0.5);
      const auto drawnBar = velmo_test::inkBounds(*picture, {0, 0, 320, 568}, isBar);
      ASSERT_TRUE(drawnBar);
      EXPECT_NEAR(drawnBar->maxY(), top, 0.5);
    }
  };
  ASSERT_TRUE(input->becomeFirstResponder());
  check({507.52, 455.68, 403.84, 352});
  settle();
  ASSERT_TRUE(input->resignFirstResponder());
  check({412.48, 464.32, 516.16});
}

// Over the keyboard, an action sheet and an alert are drawn whole and dim the keys; a finger at one of their
// buttons presses that button, and a key under them cannot be reached.
TEST_F(KeyboardAmongScreensTest, SheetsAndAlertsStandAboveTheKeyboardAndTakeTheTapsWhereTheyAreDrawn) {
  struct Heard : ui::ActionSheetDelegate, ui::AlertViewDelegate {
    void clickedButtonAtIndex(ui::ActionSheet&, long index) override {
      chose.push_back("sheet " + std::to_string(index));
    }
    void clickedButtonAtIndex(ui::AlertView&, long index) override {
      chose.push_back("alert " + std::to_string(index));
    }
    std::vector<std::string> chose;
  };
  auto heardOf = std::make_shared<Heard>();
  auto input = std::make_shared<ui::TextField>(Rect(10, 60, 300, 30));
  window->addSubview(input);
  ASSERT_ACTS(ui::type(*input, "a"));
  settle();
  auto sheet =
      std::make_shared<ui::ActionSheet>("性别", heardOf, "取消", std::nullopt, std::vector<std::string>{"男", "女"});
  auto alert = std::make_shared<ui::AlertView>("下线通知", "您的账号在另一台设备登录", heardOf, "退出",
                                               std::vector<std::string>{"重新登录"});
  struct Case {
    const char* name;
    std::shared_ptr<ui::View> cover;
    std::function<void()> show;
    std::shared_ptr<ui::Button> button;
    const char* chose;
  };
  const std::vector<Case> cases = {
      {"the sheet", sheet, [&] { sheet->showInView(*window); }, sheet->buttonAtIndex(0), "sheet 0"},
      {"the alert", alert, [&] { alert->show(); }, alert->buttonAtIndex(1), "alert 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    heardOf->chose.clear();
    c.show();
    ASSERT_TRUE(ui::Keyboard::shared().isVisible());
    auto picture = ui::renderScreen();
    ASSERT_TRUE(picture);
    const ui::Point at = c.button->convertPoint(c.button->bounds().center(), nullptr);
    const ui::Point keyFace = key("q")->convertPoint({3, 6}, nullptr);
    // The button's face where it is drawn, and the key's white dimmed by the mask.
    EXPECT_NEAR(velmo_test::lightness(picture->colorAtPoint(c.button->convertPoint({4, 4}, nullptr))), 0.97, 0.02);
    EXPECT_NEAR(velmo_test::lightness(picture->colorAtPoint(keyFace)), 0.6, 0.03);
    EXPECT_EQ(velmo_test::inkPixels(*picture, ui::Keyboard::shared().frame(), isBoard), 0) << "the board is dimmed";

    // The finger at the button's point meets the button; the key under the mask is out of reach.
    EXPECT_EQ(ui::hitTestScreen(at), c.button);
    const ui::ActionResult refused = ui::tap(*key("q"));
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.why.find("is covered by the " + std::string(c.cover == sheet ? "action sheet" : "alert")),
              std::string::npos)
        << refused.why;
    ASSERT_ACTS(ui::tapAt(*ui::hitTestScreen(at), ui::hitTestScreen(at)->convertPointFrom(at, nullptr)));
    EXPECT_EQ(heardOf->chose, std::vector<std::string>{c.chose});
    EXPECT_FALSE(c.cover->superview());
    EXPECT_EQ(input->text(), "a") << "nothing typed";
  }
  // With them gone the keys type again.
  ASSERT_ACTS(ui::tap(*key("q")));
  EXPECT_EQ(input->text(), "aq");
}

// What the keyboard stands over is not on screen and cannot be touched, and the refusal names the keyboard and whose
// it is; once it has gone down the same control takes the tap.
TEST_F(KeyboardAmongScreensTest, AControlUnderTheKeyboardIsOutOfReachUntilItGoesDown) {
  auto input = std::make_shared<ui::TextField>(Rect(10, 60, 300, 30));
  input->setAccessibilityIdentifier("form.name");
  window->addSubview(input);
  int pressed = 0;
  auto under = std::make_shared<ui::Button>(Rect(20, 480, 280, 44));
  under->setTitle("提交", ui::ControlState::Normal);
  under->addTarget(ui::ControlEvents::TouchUpInside, [&](ui::Control&) { ++pressed; });
  window->addSubview(under);
  auto above = std::make_shared<ui::Button>(Rect(20, 300, 280, 44));
  above->addTarget(ui::ControlEvents::TouchUpInside, [&](ui::Control&) { pressed += 10; });
  window->addSubview(above);

  ASSERT_ACTS(ui::type(*input, ""));
  settle();
  const ui::ActionResult refused = ui::tap(*under);
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.why.find("is not on screen (under the keyboard (0,352,320,216) of TextField"), std::string::npos)
      << refused.why;
  EXPECT_NE(refused.why.find("#form.name"), std::string::npos) << refused.why;
  EXPECT_TRUE(ui::hitTestScreen({160, 500})->isDescendantOf(*ui::Keyboard::shared().hostView()));
  ASSERT_ACTS(ui::tap(*above));
  EXPECT_EQ(pressed, 10);

  ASSERT_TRUE(input->resignFirstResponder());
  settle();
  ASSERT_ACTS(ui::tap(*under));
  EXPECT_EQ(pressed, 11);
  EXPECT_EQ(ui::hitTestScreen({160, 500}), under);
}

}  // namespace
