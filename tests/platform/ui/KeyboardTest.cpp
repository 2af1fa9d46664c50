// The on-screen keyboard as a person meets it: the screen shows its keys where it stands, the keys the input asks
// for, and a tap on a key types into the input that has the keyboard.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/intl/DeviceLocale.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"

namespace {

using ui::Rect;

class KeyboardTest : public velmo_test::UiTest {
 protected:
  KeyboardTest() {
    EXPECT_TRUE(platform::intl::DeviceLocale::current().setLocale("zh_CN"));
    window->setBackgroundColor(ui::Color::whiteColor());
    field = std::make_shared<ui::TextField>(Rect(10, 100, 300, 30));
    window->addSubview(field);
  }

  // The key showing that title, where the screen shows it; null when none does.
  static std::shared_ptr<ui::KeyboardKey> keyShowing(const std::string& title) {
    auto keys = ui::Keyboard::shared().keyboardView();
    return keys ? std::dynamic_pointer_cast<ui::KeyboardKey>(ui::findByText(title, keys.get())) : nullptr;
  }
  // A tap on the key showing that title; a failure naming it when none shows, so that a missing key fails its
  // test alone.
  static ui::ActionResult tapKey(const std::string& title) {
    auto key = keyShowing(title);
    if (!key) return ui::ActionResult::failure("no key shows \"" + title + "\"\n" + ui::describeScreen());
    return ui::tap(*key);
  }
  // The key's middle on the screen.
  static ui::Point onScreen(const ui::View& key) { return key.convertPoint(key.bounds().center(), nullptr); }
  // A point of the key's face clear of its title, on the screen.
  static ui::Point faceOf(const ui::View& key) { return key.convertPoint({3, 6}, nullptr); }

  // The keyboard comes to rest where it was going.
  void settle() { app.advance(std::chrono::milliseconds(250)); }

  std::shared_ptr<ui::TextField> field;
};

bool sameColour(const ui::Color& a, const ui::Color& b) {
  return std::abs(a.red - b.red) < 0.02 && std::abs(a.green - b.green) < 0.02 && std::abs(a.blue - b.blue) < 0.02;
}

// Which keys stand on the keyboard for each kind of input, and how the return key looks.
TEST_F(KeyboardTest, TheScreenShowsTheKeysTheInputAsksForWhereTheKeyboardStands) {
  struct Case {
    const char* name;
    ui::KeyboardType type;
    ui::ReturnKeyType returnKey;
    std::vector<std::string> keys;
    std::vector<std::string> absent;
    bool blueReturn;
  };
  const std::vector<Case> cases = {
      {"text",
       ui::KeyboardType::Default,
       ui::ReturnKeyType::Default,
       {"q", "p", "a", "l", "z", "m", "⇧", "⌫", "123", "空格", "换行"},
       {"1", "发送"},
       false},
      {"chat", ui::KeyboardType::Default, ui::ReturnKeyType::Send, {"q", "空格", "发送"}, {"换行"}, true},
      {"search", ui::KeyboardType::ASCIICapable, ui::ReturnKeyType::Search, {"q", "搜索"}, {}, true},
      {"phone",
       ui::KeyboardType::PhonePad,
       ui::ReturnKeyType::Default,
       {"1", "5", "9", "0", "+", "⌫"},
       {"q", "空格", "换行"},
       false},
      {"number", ui::KeyboardType::NumberPad, ui::ReturnKeyType::Default, {"1", "0", "⌫"}, {"+", "q"}, false},
      {"numbers",
       ui::KeyboardType::NumbersAndPunctuation,
       ui::ReturnKeyType::Done,
       {"1", "0", "。", "#+=", "ABC", "完成"},
       {"q", "["},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The keys follow the input as it takes the keyboard, as the phone's do.
    field->resignFirstResponder();
    field->setKeyboardType(c.type);
    field->setReturnKeyType(c.returnKey);
    ASSERT_ACTS(ui::type(*field, ""));
    settle();
    const std::string screen = ui::describeScreen();
    for (const std::string& title : c.keys) {
      auto key = keyShowing(title);
      ASSERT_TRUE(key) << title << "\n" << screen;
      EXPECT_NE(screen.find("KeyboardKey (" + ui::toScreenText(key->frame()).substr(1)), std::string::npos) << title;
      EXPECT_TRUE(ui::Keyboard::shared().frame().contains(onScreen(*key))) << title;
    }
    for (const std::string& title : c.absent) EXPECT_FALSE(keyShowing(title)) << title;
    EXPECT_TRUE(ui::findByText(c.keys.front()) == nullptr) << "the app's window shows no key";

    // The picture: key faces over the keyboard's grey, the app's white above it.
    auto picture = ui::renderScreen();
    ASSERT_TRUE(picture);
    auto first = keyShowing(c.keys.front());
    ASSERT_TRUE(first);
    EXPECT_TRUE(sameColour(picture->colorAtPoint(faceOf(*first)), ui::Color::whiteColor())) << "a white key";
    const Rect board = ui::Keyboard::shared().frame();
    EXPECT_TRUE(sameColour(picture->colorAtPoint({board.x() + 1, board.y() + 1}), ui::Color::rgb255(209, 213, 219)))
        << "the keyboard's grey at its corner";
    EXPECT_TRUE(sameColour(picture->colorAtPoint({160, board.y() - 4}), ui::Color::whiteColor())) << "the app above";
    if (auto enter = ui::Keyboard::shared().keyboardView()->keys().back(); enter->kind() == ui::KeyKind::Return) {
      EXPECT_EQ(sameColour(picture->colorAtPoint(faceOf(*enter)), ui::Color::rgb255(0, 122, 255)), c.blueReturn);
    }
  }

  // Down again: neither the screen's description nor its picture has a key.
  EXPECT_TRUE(field->resignFirstResponder());
  settle();
  EXPECT_EQ(ui::describeScreen().find("KeyboardKey"), std::string::npos);
  const Rect board = ui::Keyboard::shared().frame();
  EXPECT_TRUE(sameColour(ui::renderScreen()->colorAtPoint({board.midX(), board.midY()}), ui::Color::whiteColor()));
}

// Taps on the keys type into the input that has the keyboard: letters, shift for one capital, the numbers behind
// 123, the space bar, delete and the return key.
TEST_F(KeyboardTest, TappingTheKeysTypesIntoTheInputThatHasTheKeyboard) {
  auto text = std::make_shared<ui::TextView>(Rect(10, 200, 300, 60));
  window->addSubview(text);
  ASSERT_ACTS(ui::type(*text, ""));
  settle();
  for (const char* title : {"⇧", "N", "i", "空格", "h", "a", "o", "⌫", "123", "2", "ABC", "换行", "q"}) {
    auto key = keyShowing(title);
    ASSERT_TRUE(key) << title;
    ASSERT_ACTS(ui::tap(*key));
  }
  EXPECT_EQ(text->text(), "Ni ha2\nq");

  // The keys go to whichever input has the keyboard now: it stays up as the focus moves.
  ASSERT_ACTS(ui::type(*field, ""));
  ASSERT_ACTS(tapKey("w"));
  EXPECT_EQ(field->text(), "w");
  EXPECT_EQ(text->text(), "Ni ha2\nq");
}

// Behind the numbers' #+= stand the symbols a phone has, each a key that types itself; 123 turns back to the
// numbers and ABC to the letters. Every key of the plane is drawn on its own face inside the keyboard.
TEST_F(KeyboardTest, TheSymbolsBehindHashPlusEqualsTypeAndTurnBack) {
  ASSERT_ACTS(ui::type(*field, ""));
  settle();
  EXPECT_FALSE(keyShowing("#+=")) << "not on the letters";
  ASSERT_ACTS(tapKey("123"));
  auto symbols = keyShowing("#+=");
  ASSERT_TRUE(symbols);
  EXPECT_EQ(symbols->frame(), Rect(3, 120, 36, 39)) << "where the letters' shift stands";
  ASSERT_ACTS(ui::tap(*symbols));

  const std::vector<std::string> plane = {"[", "]",  "{", "}", "#", "%", "^", "*", "+", "=",
                                          "_", "\\", "|", "~", "<", ">", "€", "£", "¥", "•"};
  std::string typed;
  for (const std::string& title : plane) {
    auto key = keyShowing(title);
    ASSERT_TRUE(key) << title << "\n" << ui::describeScreen();
    EXPECT_NE(ui::describeScreen().find("KeyboardKey " + ui::toScreenText(key->frame())), std::string::npos) << title;
    ASSERT_ACTS(ui::tap(*key));
    typed += title;
  }
  EXPECT_EQ(field->text(), typed);
  EXPECT_FALSE(keyShowing("1")) << "the digits are gone";
  EXPECT_FALSE(keyShowing("#+="));

  // Each key on a face of its own, inside the keyboard, none over another.
  auto picture = ui::renderScreen();
  ASSERT_TRUE(picture);
  const Rect board = ui::Keyboard::shared().frame();
  std::vector<Rect> faces;
  for (const std::string& title : plane) {
    auto key = keyShowing(title);
    ASSERT_TRUE(key) << title;
    const Rect face = key->convertRect(key->bounds(), nullptr);
    EXPECT_TRUE(board.contains(face.origin) && board.contains({face.maxX() - 0.01, face.maxY() - 0.01})) << title;
    for (const Rect& other : faces) EXPECT_FALSE(face.intersects(other)) << title;
    faces.push_back(face);
    EXPECT_TRUE(sameColour(picture->colorAtPoint(faceOf(*key)), ui::Color::whiteColor())) << title;
  }

  // The marks, delete and the space bar stay; 123 turns back to the numbers, ABC to the letters.
  for (const char* title : {"。", "⌫", "空格", "ABC"}) EXPECT_TRUE(keyShowing(title)) << title;
  ASSERT_ACTS(tapKey("。"));
  ASSERT_ACTS(tapKey("⌫"));
  EXPECT_EQ(field->text(), typed);
  ASSERT_ACTS(tapKey("123"));
  ASSERT_ACTS(tapKey("7"));
  ASSERT_ACTS(tapKey("#+="));
  ASSERT_ACTS(tapKey("ABC"));
  ASSERT_ACTS(tapKey("x"));
  EXPECT_EQ(field->text(), typed + "7x");
}

// On its way up the keyboard is listed where it is drawn at that moment, its keys still below the screen's edge left
// out, and what of the app it covers already is not listed; a tap on either says it is not on screen.
TEST_F(KeyboardTest, WhileItRisesTheScreenListsTheKeysWhereTheyAreDrawn) {
  const auto label = [this](const std::string& text, Rect frame) {
    auto shown = std::make_shared<ui::Label>(frame);
    shown->setText(text);
    window->addSubview(shown);
    return shown;
  };
  auto hidden = label("键盘下", {10, 520, 300, 30});
  auto peeking = label("露出一半", {10, 440, 300, 30});
  ASSERT_ACTS(ui::type(*field, ""));

  // Begun, not yet moved: nothing of it is drawn, and nothing of it is listed.
  std::string text = ui::describeScreen();
  EXPECT_EQ(text.find("Keyboard"), std::string::npos) << text;
  EXPECT_NE(text.find("\"键盘下\""), std::string::npos) << text;
  auto q = keyShowing("q");
  ASSERT_TRUE(q);
  EXPECT_EQ(ui::tap(*q).why, "KeyboardKey " + ui::toScreenText(q->frame()) + " \"q\" is not on screen (outside the screen)");
  const Rect board = ui::Keyboard::shared().frame();
  EXPECT_TRUE(sameColour(ui::renderScreen()->colorAtPoint({board.midX(), board.maxY() - 2}), ui::Color::whiteColor()));

  // Half way: listed at the height the picture draws it at, with the rows that have come up.
  app.advance(std::chrono::milliseconds(125));
  auto host = ui::Keyboard::shared().hostView();
  const Rect drawn = host->presentationFrame();
  ASSERT_GT(drawn.y(), board.y() + 20);
  ASSERT_LT(drawn.y(), board.maxY() - 100);
  text = ui::describeScreen();
  EXPECT_NE(text.find(host->className() + " " + ui::toScreenText(drawn)), std::string::npos) << text;
  auto picture = ui::renderScreen();
  ASSERT_TRUE(picture);
  EXPECT_TRUE(sameColour(picture->colorAtPoint({drawn.x() + 1, drawn.y() + 1}), ui::Color::rgb255(209, 213, 219)))
      << "the keyboard's grey where it is listed";
  EXPECT_TRUE(sameColour(picture->colorAtPoint({160, drawn.y() - 2}), ui::Color::whiteColor())) << "the app above";
  int listed = 0;
  int below = 0;
  for (const auto& key : ui::Keyboard::shared().keyboardView()->keys()) {
    const std::string line = "KeyboardKey " + ui::toScreenText(key->frame());
    const bool seen = drawn.y() + key->frame().y() < 568 - 0.01;
    EXPECT_EQ(text.find(line) != std::string::npos, seen) << line << "\n" << text;
    if (seen) {
      ++listed;
      EXPECT_TRUE(sameColour(picture->colorAtPoint({drawn.x() + key->frame().x() + 3, drawn.y() + key->frame().y() + 6}),
                             ui::Color::whiteColor()))
          << line << ": a key's face where it is listed";
    } else {
      ++below;
      EXPECT_NE(ui::tap(*key).why.find("is not on screen (outside the screen)"), std::string::npos) << line;
    }
  }
  EXPECT_GT(listed, 0);
  EXPECT_GT(below, 0);
  // The app's text the board has come over is not listed, and a tap names the keyboard; a text it covers in part
  // still is.
  EXPECT_EQ(text.find("\"键盘下\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"露出一半\""), std::string::npos) << text;
  EXPECT_TRUE(ui::isShown(*peeking));
  EXPECT_EQ(ui::whyNotShown(*hidden), "under the keyboard " + ui::toScreenText(drawn) + " of " + ui::describeLine(*field));

  // At rest every key is listed, and a tap on one types.
  settle();
  text = ui::describeScreen();
  for (const auto& key : ui::Keyboard::shared().keyboardView()->keys()) {
    EXPECT_NE(text.find("KeyboardKey " + ui::toScreenText(key->frame())), std::string::npos);
  }
  ASSERT_ACTS(tapKey("q"));
  EXPECT_EQ(field->text(), "q");
}

// A board's keys type from the moment it is built, not only once an input has asked it for its keys.
TEST_F(KeyboardTest, TheKeysOfAFreshlyBuiltKeyboardType) {
  ASSERT_ACTS(ui::type(*field, ""));
  auto board =
      std::make_shared<ui::KeyboardView>(Rect(0, 140, ui::KeyboardView::kDesignWidth, ui::KeyboardView::kDesignHeight));
  window->addSubview(board);
  auto key = std::dynamic_pointer_cast<ui::KeyboardKey>(ui::findByText("q", board.get()));
  ASSERT_TRUE(key);
  ASSERT_ACTS(ui::tap(*key));
  EXPECT_EQ(field->text(), "q");
}

}  // namespace
