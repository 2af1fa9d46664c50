// The long press of `velmo` where a finger would press: on what shows of a view, and on nothing that shows nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ProgramFixture.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Application.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/Window.h"

namespace {

class ProgramLongPressTest : public velmo_test::ProgramFixture {
 protected:
  // The merchant's room, the last row a peer's text long enough that its bubble is taller than the screen: the
  // list shows the bubble's lower part, its avatar above it scrolled out of sight. The text.
  std::string aBubbleTallerThanTheScreen() {
    seenTheGuide();
    start();
    logInAsDemo();
    run("tap 商家");
    run("tap #business.chat");
    run("wait 2");
    std::string text;
    for (int i = 0; i < 600; ++i) text += "长";
    run("peer u-2002 say g-1001 " + text);
    platform::Process::Scope in(program->process());
    auto bubble = ui::findByText(text);
    EXPECT_TRUE(bubble) << program->screen();
    if (bubble) {
      EXPECT_GT(bubble->bounds().height(), ui::Application::shared().keyWindow()->bounds().height());
    }
    return text;
  }
};

// Its middle lies below what the list shows, and the press lands on what shows of it, opening the bubble's menu,
// whose 复制 copies that very text.
TEST_F(ProgramLongPressTest, ABubbleTallerThanTheScreenIsPressedWhereItShows) {
  const std::string text = aBubbleTallerThanTheScreen();
  const std::string menu = run("longpress " + text);
  EXPECT_TRUE(shows(menu, "menu: 删除 转发 复制")) << menu << err.str();
  ui::Pasteboard::general().setString("");
  run("menu 复制");
  EXPECT_EQ(ui::Pasteboard::general().string().value_or(""), text);
}

// The avatar of that row lies wholly above the list's top edge: a finger cannot reach it, so the press is refused,
// saying so, and nothing is pressed in its place.
TEST_F(ProgramLongPressTest, AViewWithNothingShowingIsNotPressed) {
  aBubbleTallerThanTheScreen();
  std::string avatar;
  {
    platform::Process::Scope in(program->process());
    // The newest row's avatar: the last row's place is the highest.
    std::shared_ptr<ui::View> view;
    ui::forEachView(nullptr, ui::Search::VisibleOnly, [&](ui::View& v) {
      const std::string& id = v.accessibilityIdentifier();
      if (id.starts_with("message.") && id.ends_with(".avatar")) view = v.weak_from_this().lock();
      return true;
    });
    ASSERT_TRUE(view) << program->screen();
    auto list = view->superview();
    while (list && !std::dynamic_pointer_cast<ui::ScrollView>(list)) list = list->superview();
    ASSERT_TRUE(list);
    const ui::Rect shown = list->convertRect(list->bounds(), nullptr);
    EXPECT_LE(view->convertRect(view->bounds(), nullptr).maxY(), shown.minY()) << "wholly above the list's top";
    avatar = ui::describeLine(*view);
  }
  run("longpress #message.last.avatar", velmo_app::Outcome::Failed);
  EXPECT_EQ(err.str(), "cannot: " + avatar + " does not show on the screen\n");
  EXPECT_FALSE(ui::MenuController::shared().isMenuVisible());
}

}  // namespace
