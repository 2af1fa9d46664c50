// The long press of `velmo` where a finger would press: on what shows of a view.
#include <gtest/gtest.h>

#include <string>

#include "ProgramFixture.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Application.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/Window.h"

namespace {

class ProgramLongPressTest : public velmo_test::ProgramFixture {};

// A peer's text long enough that its bubble is taller than the screen: its middle lies below what the list shows, and
// the press lands on what shows of it, opening the bubble's menu, whose 复制 copies that very text.
TEST_F(ProgramLongPressTest, ABubbleTallerThanTheScreenIsPressedWhereItShows) {
  seenTheGuide();
  start();
  logInAsDemo();
  run("tap 商家");
  run("tap #business.chat");
  run("wait 2");
  std::string text;
  for (int i = 0; i < 600; ++i) text += "长";
  run("peer u-2002 say g-1001 " + text);
  {
    platform::Process::Scope in(program->process());
    auto bubble = ui::findByText(text);
    ASSERT_TRUE(bubble) << program->screen();
    EXPECT_GT(bubble->bounds().height(), ui::Application::shared().keyWindow()->bounds().height());
  }

  const std::string menu = run("longpress " + text);
  EXPECT_TRUE(shows(menu, "menu: 删除 转发 复制")) << menu << err.str();
  ui::Pasteboard::general().setString("");
  run("menu 复制");
  EXPECT_EQ(ui::Pasteboard::general().string().value_or(""), text);
}

}  // namespace
