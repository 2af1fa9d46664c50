// The caret of the input being edited, as a person sees it in the picture: a thin bar in the tint colour, as high
// as the line, where the keys type next: at the start of an empty field over its placeholder, after the typed
// text, at the end of a text view's later line and on the empty line a final line break begins; no bar once
// editing ends. On the manual clock it shows in every picture; on the real clock it blinks, and an edit shows it
// at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ImageCodec.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/TextView.h"
#include "support/DrawnInk.h"
#include "support/UiTest.h"

namespace {

using ui::Rect;

// The platform's blue, which a view without a tint of its own draws its caret in.
bool isTint(const ui::Color& c) {
  return std::abs(c.red255() - 0) <= 12 && std::abs(c.green255() - 122) <= 12 && std::abs(c.blue255() - 255) <= 12;
}
bool isText(const ui::Color& c) { return velmo_test::lightness(c) < 0.5 && c.blue255() - c.red255() < 40; }
bool isPlaceholder(const ui::Color& c) { return velmo_test::lightness(c) < 0.9 && c.blue255() - c.red255() < 20; }

// Where the caret is drawn inside `area` of the screen's picture; none when it is not drawn there.
std::optional<Rect> caretIn(const Rect& area) {
  auto picture = ui::renderScreen();
  if (!picture) return std::nullopt;
  return velmo_test::inkBounds(*picture, area, isTint);
}

class TextCaretTest : public velmo_test::UiTest {
 protected:
  TextCaretTest() {
    window->setBackgroundColor(ui::Color::whiteColor());
    field = std::make_shared<ui::TextField>(Rect(10, 100, 300, 30));
    field->setPlaceholder("请输入手机号");
    window->addSubview(field);
  }

  std::shared_ptr<ui::TextField> field;
};

TEST_F(TextCaretTest, AFieldBeingEditedDrawsItsCaretAtTheStartThenAfterWhatIsTyped) {
  const Rect area(0, 90, 320, 50);
  const double lineHeight = std::ceil(field->font().lineHeight());
  EXPECT_FALSE(caretIn(area)) << "no caret before editing";

  ASSERT_ACTS(ui::type(*field, ""));
  auto caret = caretIn(area);
  ASSERT_TRUE(caret) << "a caret over the placeholder";
  EXPECT_NEAR(caret->x(), 10, 0.5) << "at the start of the field";
  EXPECT_NEAR(caret->width(), ui::TextCaret::kWidth, 0.5);
  EXPECT_NEAR(caret->height(), lineHeight, 1);
  EXPECT_NEAR(caret->midY(), field->frame().midY(), 1) << "as high as the line, centred in the field";
  auto shown = ui::renderScreen();
  auto placeholder = velmo_test::inkBounds(*shown, area, isPlaceholder);
  ASSERT_TRUE(placeholder) << "the placeholder still shows";
  EXPECT_GE(placeholder->x(), caret->x());

  ASSERT_ACTS(ui::type(*field, "13800"));
  caret = caretIn(area);
  ASSERT_TRUE(caret);
  auto typed = velmo_test::inkBounds(*ui::renderScreen(), area, isText);
  ASSERT_TRUE(typed);
  const double measured =
      ui::layoutText(platform::AttributedString("13800"), ui::TextStyle{field->font(), 0, 1}).size.width;
  EXPECT_NEAR(caret->x(), 10 + measured, 1) << "right after the typed digits";
  EXPECT_GE(caret->x(), typed->maxX() - 0.5);
  EXPECT_LT(caret->x() - typed->maxX(), 3);

  // The manual clock's time passing does not take it away: every picture a test takes shows it.
  app.advance(std::chrono::milliseconds(3700));
  EXPECT_TRUE(caretIn(area));

  // A blank typed at the end moves it on, though the line's own width leaves the blank out.
  const double beforeBlank = caret->x();
  ASSERT_ACTS(ui::type(*field, " "));
  caret = caretIn(area);
  ASSERT_TRUE(caret);
  EXPECT_GT(caret->x(), beforeBlank + 2);

  EXPECT_TRUE(field->resignFirstResponder());
  EXPECT_FALSE(caretIn(area)) << "no caret once editing ends";
}

// A text longer than the field shows its end while it is typed, the caret at the field's right end; once the
// editing ends it is cut with "…" as before.
TEST_F(TextCaretTest, ATextLongerThanTheFieldShowsItsEndAndTheCaretWhileItIsTyped) {
  const Rect area(0, 90, 320, 50);
  ASSERT_ACTS(ui::type(*field, "一二三四五六七八九十一二三四五六七八九十完"));
  auto caret = caretIn(area);
  ASSERT_TRUE(caret);
  EXPECT_NEAR(caret->maxX(), field->frame().maxX(), 0.5);
  auto picture = ui::renderScreen();
  auto typed = velmo_test::inkBounds(*picture, area, isText);
  ASSERT_TRUE(typed);
  EXPECT_GE(typed->x(), field->frame().x() - 0.5) << "nothing is drawn left of the field";
  EXPECT_GT(typed->maxX(), caret->x() - 4) << "the last character stands just before the caret";

  EXPECT_TRUE(field->resignFirstResponder());
  EXPECT_FALSE(caretIn(area));
  const auto edited = ui::pngRepresentation(*ui::renderScreen());
  auto still = std::make_shared<ui::TextField>(Rect(10, 100, 300, 30));
  still->setText(field->text());
  field->removeFromSuperview();
  window->addSubview(still);
  EXPECT_EQ(edited, ui::pngRepresentation(*ui::renderScreen())) << "drawn as a field never edited, cut with \"…\"";
}

// Texts of "一" (a thin stroke across the middle of the line) ending in "田" (a box as tall as the characters): how
// much of each a picture shows tells which part of the text is drawn.
std::string strokesThenBoxes(int strokes, int boxes) {
  std::string text;
  for (int i = 0; i < strokes; ++i) text += "一";
  for (int i = 0; i < boxes; ++i) text += "田";
  return text;
}

// The ink of a character's cell, one em wide from `x`, in the field's line.
std::optional<Rect> cellInk(const ui::Image& picture, const ui::TextField& field, double x) {
  return velmo_test::inkBounds(picture, {x, field.frame().y(), field.font().pointSize, field.frame().height()}, isText);
}

// Whether the last characters drawn end with "…": three dots, each narrow, after the last character.
bool endsWithEllipsis(const ui::Image& picture, const Rect& line) {
  auto ink = velmo_test::inkBounds(picture, line, isText);
  if (!ink) return false;
  const auto tail = velmo_test::inkRuns(picture, {ink->maxX() - 12, line.y(), 12.5, line.height()}, isText, 0.5);
  return tail.size() >= 3 &&
         std::all_of(tail.end() - 3, tail.end(), [](const auto& run) { return run.second - run.first < 3; });
}

// While a field edits, a text that fits stands at its start with the caret after it; a text past the field's width,
// by one character or by many, shows its end beside the caret at the field's right end and nothing past it, with
// no "…"; once editing ends the text shows from its start again, cut with "…", as a field never edited draws it.
TEST_F(TextCaretTest, AFieldEditedPastItsWidthShowsItsEndBesideTheCaretAndIsCutWithAnEllipsisOnceEditingEnds) {
  const Rect area(0, 90, 320, 50);
  const double em = field->font().pointSize;
  const struct {
    const char* name;
    std::string text;
    bool past;
    std::string firstWhileEdited;  // the character at the field's left while it edits; none when it is cut there
  } cases[] = {
      {"a text that fits", strokesThenBoxes(16, 1), false, "一"},
      {"one character past", strokesThenBoxes(17, 1), true, ""},
      {"many characters past", strokesThenBoxes(20, 20), true, "田"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double width =
        ui::layoutText(platform::AttributedString(c.text), ui::TextStyle{field->font(), 0, 1}).size.width;
    ASSERT_EQ(width > field->frame().width() - ui::TextCaret::kWidth, c.past);
    field->setText("");
    ASSERT_ACTS(ui::type(*field, c.text));
    ASSERT_EQ(field->text(), c.text);
    auto picture = ui::renderScreen();
    ASSERT_TRUE(picture);
    auto caret = velmo_test::inkBounds(*picture, area, isTint);
    auto typed = velmo_test::inkBounds(*picture, area, isText);
    ASSERT_TRUE(caret && typed);
    EXPECT_NEAR(caret->x(), c.past ? field->frame().maxX() - ui::TextCaret::kWidth : field->frame().x() + width, 0.5);
    EXPECT_GE(typed->x(), field->frame().x() - 0.5) << "nothing drawn left of the field";
    EXPECT_LE(typed->maxX(), caret->x() + 0.5) << "nothing drawn past the caret";
    EXPECT_GT(typed->maxX(), caret->x() - 4) << "the last character just before the caret";
    auto last = cellInk(*picture, *field, caret->x() - em);
    ASSERT_TRUE(last);
    EXPECT_GT(last->height(), em / 2) << "the last \"田\" beside the caret, no \"…\"";
    // Whole: between its middle and bottom strokes its three upright strokes, none hidden under the caret or past
    // the field.
    const Rect uprights{caret->x() - em, last->y() + last->height() * 0.55, em, last->height() * 0.2};
    EXPECT_EQ(velmo_test::inkRuns(*picture, uprights, isText, 1).size(), 3u) << "the whole \"田\" beside the caret";
    auto first = cellInk(*picture, *field, field->frame().x());
    ASSERT_TRUE(first);
    if (c.firstWhileEdited == "田") {
      EXPECT_GT(first->height(), em / 2) << "the start scrolled away";
    } else if (c.firstWhileEdited == "一") {
      EXPECT_LT(first->height(), em / 4) << "the text from its start";
    }

    EXPECT_TRUE(field->resignFirstResponder());
    picture = ui::renderScreen();
    auto ended = velmo_test::inkBounds(*picture, area, isText);
    ASSERT_TRUE(ended);
    EXPECT_LE(ended->maxX(), field->frame().maxX() + 0.5);
    first = cellInk(*picture, *field, field->frame().x());
    ASSERT_TRUE(first);
    EXPECT_LT(first->height(), em / 4) << "from its start again";
    EXPECT_EQ(endsWithEllipsis(*picture, {field->frame().x(), ended->y(), field->frame().width(), ended->height()}),
              c.past);
  }
}

// A text view's caret follows its text onto later lines: after the last character of a line begun by a line break
// or by wrapping, and at the start of the empty line a final line break begins.
TEST_F(TextCaretTest, ATextViewsCaretStandsAtTheEndOfItsLastLine) {
  struct Case {
    const char* name;
    std::string text;
    int line;  // of the caret, from 0
    bool atStart;
  };
  const std::vector<Case> cases = {
      {"empty", "", 0, true},
      {"one line", "你好", 0, false},
      {"after a line break", "第一行\n第二行文字", 1, false},
      {"wrapped", "这是一段很长很长的文字会折到下一行去", 1, false},
      {"a final line break", "第一行\n", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = std::make_shared<ui::TextView>(Rect(10, 200, 200, 100));
    view->setFont(ui::Font::systemFont(16));
    window->addSubview(view);
    const Rect area = view->frame();
    ASSERT_ACTS(ui::type(*view, c.text));
    const double lineHeight = std::ceil(view->font().lineHeight());
    auto caret = caretIn(area);
    ASSERT_TRUE(caret);
    const double top = area.y() + view->textContainerInset().top + c.line * lineHeight;
    // A later line may begin between pixels, whose edges are not all of the tint.
    EXPECT_NEAR(caret->y(), top, 1);
    EXPECT_NEAR(caret->height(), lineHeight, 1.5);
    const double left = area.x() + view->textContainerInset().left + ui::TextView::kLinePadding;
    if (c.atStart) {
      EXPECT_NEAR(caret->x(), left, 0.5);
    } else {
      auto line = velmo_test::inkBounds(*ui::renderScreen(), Rect(area.x(), top, area.width(), lineHeight), isText);
      ASSERT_TRUE(line);
      EXPECT_GE(caret->x(), line->maxX() - 0.5);
      EXPECT_LT(caret->x() - line->maxX(), 3) << "right after the line's last character";
    }
    EXPECT_TRUE(view->resignFirstResponder());
    EXPECT_FALSE(caretIn(area));
    view->removeFromSuperview();
  }
}

// On the real clock the caret blinks on the process clock's timer: it goes and comes back while nothing is typed,
// and a key shows it at once.
class TextCaretOnTheRealClockTest : public ::testing::Test {
 protected:
  velmo_test::TestProcess app{platform::ClockKind::Real};
};

TEST_F(TextCaretOnTheRealClockTest, ItBlinksWhileNothingIsTypedAndAnEditShowsItAtOnce) {
  auto window = std::make_shared<ui::Window>();
  window->setBackgroundColor(ui::Color::whiteColor());
  window->makeKeyAndVisible();
  auto field = std::make_shared<ui::TextField>(Rect(10, 100, 300, 30));
  window->addSubview(field);
  const Rect area(0, 90, 320, 50);
  ASSERT_ACTS(ui::type(*field, "abc"));
  EXPECT_TRUE(field->caret().isShown());
  EXPECT_TRUE(caretIn(area));

  ASSERT_TRUE(app.runUntil([&] { return !field->caret().isShown(); })) << "it goes";
  EXPECT_FALSE(caretIn(area));
  ASSERT_TRUE(app.runUntil([&] { return field->caret().isShown(); })) << "and comes back";
  EXPECT_TRUE(caretIn(area));

  ASSERT_TRUE(app.runUntil([&] { return !field->caret().isShown(); }));
  ASSERT_ACTS(ui::type(*field, "d"));
  EXPECT_TRUE(field->caret().isShown()) << "a key shows it at once";
  EXPECT_TRUE(caretIn(area));

  EXPECT_TRUE(field->resignFirstResponder());
  EXPECT_FALSE(field->caret().isShown());
  app.loop().clear();
}

}  // namespace
