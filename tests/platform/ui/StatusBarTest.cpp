// The status bar's marks as a person reads them: in the style of the bar beneath them, dark on the system
// composers' light bar and light on the app's dark one, whatever style the app last set; on a ground that is
// neither light nor dark, as the app set.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sharing/MailComposeViewController.h"
#include "platform/sharing/MessageComposeViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "support/DrawnInk.h"
#include "support/UiTest.h"

namespace {

using ui::Rect;

class StatusBarTest : public velmo_test::UiTest {};

// A screen whose top is a bar of that colour.
std::shared_ptr<ui::ViewController> barScreen(const ui::Color& colour) {
  auto screen = std::make_shared<ui::ViewController>();
  screen->view()->setBackgroundColor(ui::Color::whiteColor());
  auto bar = std::make_shared<ui::View>(Rect(0, 0, 320, 64));
  bar->setBackgroundColor(colour);
  screen->view()->addSubview(bar);
  return screen;
}

TEST_F(StatusBarTest, TheMarksTakeTheStyleOfTheBarBeneathThem) {
  struct Case {
    const char* name;
    ui::StatusBarStyle appStyle;
    std::function<std::shared_ptr<ui::ViewController>()> sheet;  // presented over a dark bar; null: none
    ui::Color ground;
    bool darkMarks;
  };
  const ui::Color dark = ui::Color::rgb255(31, 41, 42);
  const ui::Color grey = ui::Color::rgb255(128, 128, 128);
  const std::vector<Case> cases = {
      {"the mail composer", ui::StatusBarStyle::LightContent,
       [] { return std::make_shared<platform::sharing::MailComposeViewController>(); }, dark, true},
      {"the text composer", ui::StatusBarStyle::LightContent,
       [] { return std::make_shared<platform::sharing::MessageComposeViewController>(); }, dark, true},
      {"the app's dark bar", ui::StatusBarStyle::Default, nullptr, dark, false},
      {"a grey ground, the app's light marks", ui::StatusBarStyle::LightContent, nullptr, grey, false},
      {"a grey ground, the app's dark marks", ui::StatusBarStyle::Default, nullptr, grey, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Application::shared().setStatusBarStyle(c.appStyle);
    auto screen = barScreen(c.ground);
    window->setRootViewController(screen);
    if (c.sheet) screen->presentViewController(c.sheet(), false);
    app.runUntilIdle();
    // As `velmo` saves the screen, and as the window alone is drawn.
    for (const auto& picture : {ui::renderScreen(), ui::render(*window, 2)}) {
      ASSERT_TRUE(picture);
      const auto marks = c.darkMarks ? velmo_test::darkerThan(0.3) : velmo_test::lighterThan(0.8);
      EXPECT_GT(velmo_test::inkPixels(*picture, {140, 0, 40, 20}, marks), 40) << "the time";
      EXPECT_GT(velmo_test::inkPixels(*picture, {286, 0, 34, 20}, marks), 40) << "the battery";
      EXPECT_GT(velmo_test::inkPixels(*picture, {0, 0, 40, 20}, marks), 40) << "the signal";
    }
    if (c.sheet) screen->dismissViewController(false);
    window->setRootViewController(nullptr);
  }
}

}  // namespace
