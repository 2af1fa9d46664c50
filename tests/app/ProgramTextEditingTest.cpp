// Editing text in `velmo` as a person holding the phone meets it: the field or text view being edited draws its
// caret where the keys type (the login's fields, the chat bar, the signature screen); 个人信息's signature row keeps
// "签名" whole however long the signature is and cuts the signature; and the symbols behind the numbers' #+= are
// typed by touch.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>

#include "app/ProgramFixture.h"
#include "app/ProgramPicture.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextCaret.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/Window.h"
#include "support/DrawnInk.h"

namespace {

using ui::Rect;

// The caret's blue, the tint of the app's fields.
bool isTint(const ui::Color& c) { return velmo_test::isColour(c, 0, 122, 255, 12); }
bool isText(const ui::Color& c) { return velmo_test::lightness(c) < 0.5 && c.blue255() - c.red255() < 40; }

class ProgramTextEditingTest : public velmo_test::ProgramFixture {
 protected:
  ProgramTextEditingTest() { seenTheGuide(); }

  ui::ImagePtr picture() {
    auto shot = velmo_test::savedScreen(*program, home / "screen.png");
    EXPECT_TRUE(shot);
    return shot;
  }
  // Where the view of that id stands on the screen; empty when none shows.
  Rect onScreen(const std::string& id) {
    platform::Process::Scope in(program->process());
    auto window = ui::Application::shared().keyWindow();
    auto view = window ? ui::findByAccessibilityId(id, window.get()) : nullptr;
    return view ? view->convertRect(view->bounds(), nullptr) : Rect();
  }
  std::optional<Rect> caretIn(const Rect& area) {
    auto shot = picture();
    return shot ? velmo_test::inkBounds(*shot, area, isTint) : std::nullopt;
  }
  // The point to tap for the key that screen text lists with that title, on the screen.
  static std::string keyPoint(const std::string& screen, const std::string& title) {
    std::istringstream lines(screen);
    std::string line;
    double boardTop = 0;
    while (std::getline(lines, line)) {
      if (line.find("PeripheralHostView (") != std::string::npos) {
        double x = 0;
        char c = 0;
        std::istringstream(line.substr(line.find('(') + 1)) >> x >> c >> boardTop;
      }
      const auto at = line.find("KeyboardKey (");
      if (at == std::string::npos || !line.ends_with("\"" + title + "\"")) continue;
      double x = 0, y = 0, w = 0, h = 0;
      char c = 0;
      std::istringstream(line.substr(at + 13)) >> x >> c >> y >> c >> w >> c >> h;
      return "@" + std::to_string(x + w / 2) + "," + std::to_string(boardTop + y + h / 2);
    }
    return {};
  }
};

// The login's number field, tapped: the caret at its start over the placeholder, then after each digit the keys
// type; the password field, tapped next, takes the caret with it. The chat bar's caret follows what is typed there.
TEST_F(ProgramTextEditingTest, TheFieldBeingEditedDrawsItsCaretWhereTheKeysType) {
  start();
  run("tap 我的");
  run("open LoginViewController");
  const Rect phone = onScreen("login.phone");
  const Rect password = onScreen("login.password");
  ASSERT_FALSE(phone.isEmpty()) << program->screen();
  EXPECT_FALSE(caretIn(phone)) << "no caret before a tap";

  run("tap #login.phone");
  auto caret = caretIn(phone);
  ASSERT_TRUE(caret) << "a caret in the number's field";
  EXPECT_NEAR(caret->width(), ui::TextCaret::kWidth, 0.5);
  EXPECT_GT(caret->height(), 12);
  EXPECT_NEAR(caret->midY(), phone.midY(), 2);
  const double start = caret->x();
  for (const char* digit : {"1", "3", "8"}) run(std::string("tap ") + digit);
  ASSERT_TRUE(shows(program->screen(), "\"138\" #login.phone")) << program->screen();
  auto shot = picture();
  ASSERT_TRUE(shot);
  caret = velmo_test::inkBounds(*shot, phone, isTint);
  auto digits = velmo_test::inkBounds(*shot, phone, isText);
  ASSERT_TRUE(caret && digits);
  EXPECT_GT(caret->x(), start + 10) << "moved on with the digits";
  EXPECT_GE(caret->x(), digits->maxX() - 0.5);
  EXPECT_LT(caret->x() - digits->maxX(), 3) << "right after the 8";

  run("tap #login.password");
  EXPECT_FALSE(caretIn(phone)) << "the number's field edits no more";
  EXPECT_TRUE(caretIn(password));
  run("back");

  run("chatkit");
  run("tap #inputBar.text");
  run("tap h");
  run("tap i");
  const Rect bar = onScreen("inputBar.text");
  shot = picture();
  ASSERT_TRUE(shot);
  caret = velmo_test::inkBounds(*shot, bar, isTint);
  auto typed = velmo_test::inkBounds(*shot, bar, isText);
  ASSERT_TRUE(caret && typed) << program->screen();
  EXPECT_GE(caret->x(), typed->maxX() - 0.5);
  EXPECT_LT(caret->x() - typed->maxX(), 3) << "right after \"hi\"";
  EXPECT_GE(caret->y(), bar.y());
  EXPECT_LE(caret->maxY(), bar.maxY());
}

// The signature screen takes the keyboard with the signature in it: the caret stands after its last character.
// Back in 个人信息 a signature of 19 characters leaves "签名" whole and is cut beside it with "…", in the screen's
// text and in the picture.
TEST_F(ProgramTextEditingTest, TheSignaturesCaretFollowsItsTextAndItsRowKeepsItsTitle) {
  start();
  logInAsDemo();
  run("tap 我的");
  run("tap #me.head");
  run("tap 签名");
  const std::string signature = "今天天气很好我们一起去公园散步喝咖啡吧";
  run("type #input.text " + signature);
  const Rect area = onScreen("input.text");
  ASSERT_FALSE(area.isEmpty()) << program->screen();
  auto shot = picture();
  ASSERT_TRUE(shot);
  auto caret = velmo_test::inkBounds(*shot, area, isTint);
  ASSERT_TRUE(caret) << "the caret in the signature";
  auto lines = velmo_test::inkRowRuns(*shot, area, isText, 2);
  ASSERT_FALSE(lines.empty());
  auto last = velmo_test::inkBounds(
      *shot, {area.x(), lines.back().first, area.width(), lines.back().second - lines.back().first}, isText);
  ASSERT_TRUE(last);
  EXPECT_GE(caret->x(), last->maxX() - 0.5);
  EXPECT_LT(caret->x() - last->maxX(), 3) << "after the last character";
  EXPECT_LE(caret->y(), lines.back().first + 1) << "on the last line";
  EXPECT_GE(caret->maxY(), lines.back().second - 1);

  run("tap 确定");
  run("wait 2");
  const std::string printed = program->screen();
  const double title =
      ui::layoutText(platform::AttributedString("签名"), ui::TextStyle{ui::Font::systemFont(15), 0, 1}).size.width;
  EXPECT_TRUE(shows(printed, "Label (15,13," + std::to_string(static_cast<int>(title)) + ",18) \"签名\"")) << printed;
  EXPECT_TRUE(shows(printed, "\"" + signature + "\"")) << "the whole signature in the screen's text\n" << printed;

  Rect titleRoom, valueRoom;
  double valueWidth = 0;
  {
    platform::Process::Scope in(program->process());
    auto window = ui::Application::shared().keyWindow();
    auto titleLabel = std::dynamic_pointer_cast<ui::Label>(ui::findByText("签名", window.get()));
    auto valueLabel = std::dynamic_pointer_cast<ui::Label>(ui::findByText(signature, window.get()));
    ASSERT_TRUE(titleLabel && valueLabel) << printed;
    titleRoom = titleLabel->convertRect(titleLabel->bounds(), nullptr);
    valueRoom = valueLabel->convertRect(valueLabel->bounds(), nullptr);
    valueWidth = valueLabel->sizeThatFits({}).width;
  }
  EXPECT_EQ(titleRoom.width(), title);
  EXPECT_GE(valueRoom.x(), titleRoom.maxX() + 5) << "the value beside the title, not over it";
  EXPECT_LT(valueRoom.width(), valueWidth) << "the value is cut";
  shot = picture();
  ASSERT_TRUE(shot);
  const auto grey = [](const ui::Color& c) { return velmo_test::lightness(c) < 0.8; };
  EXPECT_EQ(velmo_test::inkRuns(*shot, titleRoom, grey, 1).size(), 2u) << "签 and 名 drawn";
  auto value = velmo_test::inkBounds(*shot, valueRoom, grey);
  ASSERT_TRUE(value);
  EXPECT_LE(value->maxX(), valueRoom.maxX() + 0.5);
  // "…" ends the cut value: three dots, low on the line, after the last character drawn.
  const auto tail = velmo_test::inkRuns(*shot, {value->maxX() - 14, value->y(), 14.5, value->height()}, grey, 0.5);
  ASSERT_GE(tail.size(), 3u);
  for (size_t i = tail.size() - 3; i < tail.size(); ++i) EXPECT_LT(tail[i].second - tail[i].first, 3) << "a dot";
}

// A signature typed over two lines ("周末", the return key, "ab") is listed in 个人信息 by its first line, whole, and
// "…" after it, in the screen's text and in the picture; the screen's text holds the whole signature.
TEST_F(ProgramTextEditingTest, ASignatureOfTwoLinesIsListedByItsWholeFirstLineAndAnEllipsis) {
  start();
  logInAsDemo();
  run("tap 我的");
  run("tap #me.head");
  run("tap 签名");
  run("type #input.text 周末");
  run("wait 0.5");  // the keyboard risen whole: its bottom row, 换行 with it, comes up last
  for (const char* key : {"换行", "a", "b"}) run(std::string("tap ") + key);
  ASSERT_TRUE(shows(program->screen(), "\"周末\\nab\" #input.text")) << program->screen();
  run("tap 确定");
  run("wait 2");
  const std::string printed = program->screen();
  const ui::Font valueFont = ui::Font::systemFont(14);
  const double shown = ui::layoutText(platform::AttributedString("周末…"), ui::TextStyle{valueFont, 0, 1}).size.width;
  const double line = std::ceil(valueFont.lineHeight());
  EXPECT_TRUE(shows(printed, "," + std::to_string(static_cast<int>(shown)) + "," +
                                 std::to_string(static_cast<int>(line)) + ") \"周末\\nab\""))
      << "as wide as its first line and \"…\", one line high\n"
      << printed;

  Rect valueRoom;
  {
    platform::Process::Scope in(program->process());
    auto window = ui::Application::shared().keyWindow();
    auto valueLabel = std::dynamic_pointer_cast<ui::Label>(ui::findByText("周末\nab", window.get()));
    ASSERT_TRUE(valueLabel) << printed;
    valueRoom = valueLabel->convertRect(valueLabel->bounds(), nullptr);
  }
  auto shot = picture();
  ASSERT_TRUE(shot);
  // 周, 末, then the three dots of "…".
  const auto grey = [](const ui::Color& c) { return velmo_test::lightness(c) < 0.8; };
  const auto runs = velmo_test::inkRuns(*shot, valueRoom.insetBy(-1, 0), grey, 1);
  ASSERT_EQ(runs.size(), 5u) << "周 末 . . .";
  for (size_t i = 0; i < 2; ++i) EXPECT_GT(runs[i].second - runs[i].first, 8) << "a character";
  for (size_t i = 2; i < 5; ++i) EXPECT_LT(runs[i].second - runs[i].first, 3) << "a dot";
}

// The numbers' #+= turns to the symbols, where # + = % [ ] { } are typed into the chat bar by touch; 123 turns back.
TEST_F(ProgramTextEditingTest, TheSymbolsBehindHashPlusEqualsAreTypedByTouch) {
  start();
  run("chatkit");
  run("tap #inputBar.text");
  std::string printed = run("tap 123");
  // Where the README says to tap it.
  ASSERT_EQ(keyPoint(printed, "#+="), "@" + std::to_string(21.0) + "," + std::to_string(491.5)) << printed;
  // The key is drawn where the letters' shift stands: a key's face with its title, not the keyboard's grey.
  auto shot = picture();
  ASSERT_TRUE(shot);
  const Rect face = Rect(3, 352 + 120, 36, 38).insetBy(3, 3);  // within its rounded corners
  EXPECT_EQ(
      velmo_test::pixelsIn(*shot, face, [](const ui::Color& c) { return velmo_test::isColour(c, 209, 213, 219, 2); }),
      0)
      << "no blank";
  EXPECT_GT(velmo_test::pixelsIn(*shot, face, velmo_test::isDark), 20) << "its title";

  printed = run("tap @21,491.5");
  ASSERT_TRUE(shows(printed, "\"[\"")) << printed;
  for (const char* symbol : {"#", "+", "=", "%", "[", "]", "{", "}"}) {
    const std::string point = keyPoint(printed, symbol);
    ASSERT_FALSE(point.empty()) << symbol << "\n" << printed;
    printed = run("tap " + point);
  }
  EXPECT_TRUE(shows(printed, "\"#+=%[]{}\" #inputBar.text")) << printed;
  printed = run("tap 123");
  EXPECT_TRUE(shows(printed, "KeyboardKey (3,12,26,39) \"1\"")) << printed;
  run("tap 4");
  EXPECT_TRUE(shows(program->screen(), "\"#+=%[]{}4\" #inputBar.text")) << program->screen();
}

}  // namespace
