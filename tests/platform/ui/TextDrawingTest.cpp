// What a label's text looks like drawn: every character within the width the text model measured, so a label sized
// to its text shows all of it, letters and digits in the label's own colour, and only emoji in colour.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextDrawing.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/ViewRenderer.h"
#include "support/DrawnInk.h"
#include "support/TestProcess.h"

namespace {

using ui::Color;

class TextDrawingTest : public velmo_test::ProcessTest {};

constexpr double kScale = 2;

struct Ink {
  int end = 0;          // one past the rightmost inked pixel column; 0 for none
  int textPixels = 0;   // inked in the label's text colour, at any coverage
  int otherPixels = 0;  // inked in any other colour
  // The columns inked in the label's colour, [textFrom, textTo).
  int textFrom = 1 << 30;
  int textTo = 0;
  std::vector<int> inkedInColumn;  // pixels of any ink in each column
  std::vector<int> textInColumn;   // pixels in the label's colour in each column
  // The box of those: columns [otherFrom, otherTo), rows [otherTop, otherBottom).
  int otherFrom = 1 << 30;
  int otherTo = 0;
  int otherTop = 1 << 30;
  int otherBottom = 0;
};

// Draws `text` blue on white in a label wider than the text measures, so that nothing the drawing puts past the
// measured width is cut away, and says where and in what colours it inked. Blue on white mixes to (1−a, 1−a, 1);
// any pixel off that line is another colour than the label's.
Ink drawn(const std::string& text, const ui::Font& font, double* measured = nullptr) {
  auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, 10, 10));
  label->setText(text);
  label->setFont(font);
  label->setTextColor(Color::blueColor());
  label->setBackgroundColor(Color::whiteColor());
  const ui::Size fits = label->sizeThatFits({0, 0});
  if (measured) *measured = fits.width;
  label->setFrame({0, 0, fits.width + 3 * font.pointSize, fits.height});
  const ui::ImagePtr picture = ui::render(*label, kScale);
  const ui::Bitmap& pixels = picture->bitmap();
  Ink ink;
  ink.inkedInColumn.assign(static_cast<size_t>(pixels.width), 0);
  ink.textInColumn.assign(static_cast<size_t>(pixels.width), 0);
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      const Color c = pixels.colorAt(x, y);
      if (std::max({1 - c.red, 1 - c.green, 1 - c.blue}) <= 0.02) continue;
      ink.end = std::max(ink.end, x + 1);
      ++ink.inkedInColumn[static_cast<size_t>(x)];
      if (std::abs(c.red - c.green) <= 0.04 && c.blue >= 0.96) {
        ++ink.textPixels;
        ++ink.textInColumn[static_cast<size_t>(x)];
        ink.textFrom = std::min(ink.textFrom, x);
        ink.textTo = std::max(ink.textTo, x + 1);
      } else {
        ++ink.otherPixels;
        ink.otherFrom = std::min(ink.otherFrom, x);
        ink.otherTo = std::max(ink.otherTo, x + 1);
        ink.otherTop = std::min(ink.otherTop, y);
        ink.otherBottom = std::max(ink.otherBottom, y + 1);
      }
    }
  }
  return ink;
}

// The width the text model gives `text` on one line, in pixels.
double modelWidthInPixels(const std::string& text, const ui::Font& font) {
  const ui::TextLayout layout = ui::layoutText(platform::AttributedString(text), {font, 0, 1});
  return layout.lines.empty() ? 0 : layout.lines[0].width * kScale;
}

// The first and one past the last column at or after `from` inked in the label's colour; {0, 0} for none.
std::pair<int, int> textColumnsFrom(const Ink& ink, int from) {
  int first = -1;
  int last = -1;
  for (int x = std::max(0, from); x < static_cast<int>(ink.textInColumn.size()); ++x) {
    if (ink.textInColumn[static_cast<size_t>(x)] == 0) continue;
    if (first < 0) first = x;
    last = x;
  }
  return first < 0 ? std::pair{0, 0} : std::pair{first, last + 1};
}

TEST_F(TextDrawingTest, TextIsDrawnWithinItsMeasuredWidthInItsColourAndOnlyEmojiInColour) {
  constexpr auto kRegular = ui::FontWeight::Regular;
  struct Case {
    const char* name;
    std::string text;
    ui::FontWeight weight;
    // The text drawn before the first emoji ("" when it starts with one); null for texts without emoji.
    const char* beforeEmoji;
  };
  const Case cases[] = {
      {"digits", "0123456789", kRegular, nullptr},
      {"a hash", "#", kRegular, nullptr},
      {"a star", "*", kRegular, nullptr},
      {"hashes, stars and digits", "#1 *2 ##** 3#", kRegular, nullptr},
      {"Latin", "Height 172cm, Weight 65.5kg", kRegular, nullptr},
      {"Latin the CJK font draws wider than measured", "mnrtfw/|`* WiFi", kRegular, nullptr},
      {"CJK with a height", "身高 172cm", kRegular, nullptr},
      {"a time badge", "今天 08:00", kRegular, nullptr},
      {"a count", "23人已领取", kRegular, nullptr},
      {"a count in bold", "23人已领取", ui::FontWeight::Bold, nullptr},
      {"a number alone", "128", kRegular, nullptr},
      {"a weight and a time", "65.5kg 12:30", kRegular, nullptr},
      {"a chat text with an emoji", "价格 12:30 ¥88.5 😀", kRegular, "价格 12:30 ¥88.5 "},
      {"emoji alone", "😀😀😀", kRegular, ""},
      {"an emoji between words", "好😊好", kRegular, "好"},
      {"keycaps", "1️⃣#️⃣*️⃣", kRegular, ""},
      {"a heart with emoji presentation", "❤️", kRegular, ""},
      {"stars before Chinese", "⭐⭐⭐⭐⭐ 五星好评咖啡", kRegular, ""},
      {"emoji of emoji presentation below the pictographs", "咖啡☕✨⌚", kRegular, "咖啡"},
      {"emoji made so by the selector", "晴☀️ ✌️ 1️⃣", kRegular, "晴"},
      {"a temperature", "今天25℃", kRegular, nullptr},
      {"a temperature in bold", "今天25℃", ui::FontWeight::Bold, nullptr},
      {"Fahrenheit", "98.6℉", kRegular, nullptr},
      {"pinyin with the third tone", "nǐ hǎo lǜ", kRegular, nullptr},
      {"Thai", "สวัสดีครับ", kRegular, nullptr},
      {"Devanagari", "नमस्ते", kRegular, nullptr},
      {"Tamil, whose font draws it wider than the model measures", "தமிழ் மொழி", kRegular, nullptr},
      {"the NUL mark", "a␀b", kRegular, nullptr},
  };
  for (const double size : {13.0, 16.0, 20.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(static_cast<int>(size)) + ": " + c.text);
      const ui::Font font{size, c.weight};
      double measured = 0;
      const Ink ink = drawn(c.text, font, &measured);
      const int measuredPixels = static_cast<int>(std::ceil(measured * kScale));
      EXPECT_EQ(ui::GraphicsContext::charactersWithoutGlyph(c.text, font), std::vector<std::string>{})
          << "drawn as an empty box or not at all";
      EXPECT_LE(ink.end, measuredPixels) << "a label sized to the text would cut its end off";
      // Drawn at its size, not shrunk out of sight.
      EXPECT_GE(ink.end, 0.8 * measuredPixels);
      if (!c.beforeEmoji) {
        EXPECT_EQ(ink.otherPixels, 0) << "drawn in another colour than the label's (the emoji font's grey digits)";
        EXPECT_GT(ink.textPixels, 4 * size);
        continue;
      }
      EXPECT_GT(ink.otherPixels, size * size) << "the emoji in colour";
      if (*c.beforeEmoji != '\0') {
        const Ink before = drawn(c.beforeEmoji, font);
        EXPECT_EQ(before.otherPixels, 0);
        EXPECT_GE(ink.otherFrom, before.end) << "colour only where the emoji are";
      }
    }
  }
}

// A plain digit, "#" or "*" is a character of the text; followed by U+FE0F and U+20E3 it is a keycap emoji, a
// square picture in colour that keeps its shape (made one em wide, not squeezed to it).
TEST_F(TextDrawingTest, OnlyAnEmojiPresentationSequenceMakesADigitOrSignAnEmoji) {
  for (const char* plain : {"1", "#", "*"}) {
    SCOPED_TRACE(plain);
    const Ink text = drawn(plain, ui::Font::systemFont(20));
    EXPECT_EQ(text.otherPixels, 0);
    EXPECT_GT(text.textPixels, 20);
    const Ink keycap = drawn(std::string(plain) + "\uFE0F\u20E3", ui::Font::systemFont(20));
    EXPECT_GT(keycap.otherPixels, 400);
    const double wide = keycap.otherTo - keycap.otherFrom;
    const double high = keycap.otherBottom - keycap.otherTop;
    EXPECT_NEAR(wide / high, 1, 0.08) << wide << "×" << high << " pixels";
  }
}

// Each character shows ink in the room the text model gives it, between two letters: the CJK font claims "℃",
// "℉", pinyin vowels and a few signs with blank glyphs, and other scripts come from fonts of their own.
TEST_F(TextDrawingTest, EveryCharacterIsInkedWhereItStands) {
  const ui::Font font = ui::Font::systemFont(20);
  const char* const characters[] = {
      "℃", "℉", "ǎ", "ǐ", "ǒ", "ǔ", "ǘ", "ǚ", "ǜ", "ˊ", "ˋ", "‾", "Ⅴ", "Ⅹ", "∼",  // blank in the CJK font
      "␀",                                                                        // a control's picture
      "ก", "ฬ", "क", "ह", "ع", "א", "த", "ক", "ក", "ა",                           // scripts of their own fonts
  };
  for (const char* character : characters) {
    SCOPED_TRACE(character);
    const std::string before = "x ";
    const Ink ink = drawn(before + character + " x", font);
    const int from = static_cast<int>(std::floor(modelWidthInPixels(before, font)));
    const int to = static_cast<int>(std::ceil(modelWidthInPixels(before + character, font)));
    int inked = 0;
    for (int x = from + 1; x < to - 1; ++x) inked += ink.inkedInColumn[static_cast<size_t>(x)];
    EXPECT_GT(inked, 12) << "nothing drawn in columns " << from << " to " << to;
    EXPECT_EQ(ink.otherPixels, 0) << "in the label's colour";
    EXPECT_EQ(ui::GraphicsContext::charactersWithoutGlyph(character, font), std::vector<std::string>{});
  }
}

// Where `after` starts in `before + after` by the text model, in pixels (trailing spaces of `before` count).
int startOfEnd(const std::string& before, const std::string& after, const ui::Font& font) {
  return static_cast<int>(std::lround(modelWidthInPixels(before + after, font) - modelWidthInPixels(after, font)));
}

// Emoji are measured as they are drawn, one em each, so the text after them keeps its width: a line that measured
// its emoji narrower than drawn was narrowed whole to fit, and "⭐⭐⭐⭐⭐ 五星好评咖啡" drew its Chinese at 83 %.
// The Chinese is found right of where it was measured to start (colour pictures may have pixels of any colour).
TEST_F(TextDrawingTest, TextAfterEmojiKeepsItsWidthAndPlace) {
  const ui::Font font = ui::Font::systemFont(20);
  const std::string text = "五星好评咖啡";
  const Ink alone = drawn(text, font);
  const auto [aloneFrom, aloneTo] = textColumnsFrom(alone, 0);
  for (const std::string emoji : {"⭐⭐⭐⭐⭐ ", "☕✨", "⌚⏰⚽", "☀️❤️✌️", "✌☝", "1️⃣#️⃣", "😀☕"}) {
    SCOPED_TRACE(emoji);
    const Ink ink = drawn(emoji + text, font);
    EXPECT_GT(ink.otherPixels, 0) << "the emoji in colour";
    const int at = startOfEnd(emoji, text, font);
    const auto [from, to] = textColumnsFrom(ink, at);
    EXPECT_NEAR(to - from, aloneTo - aloneFrom, 2) << "the Chinese squeezed";
    EXPECT_NEAR(to, at + aloneTo, 2) << "the Chinese not where it was measured";
  }
}

// Every character below the pictographs that drawing shows as a colour picture, alone or with the emoji selector,
// is measured one em, and every other as the fonts draw it: the text model and the fonts agree on each, and the text
// after it stands where it was measured.
TEST_F(TextDrawingTest, EachEmojiCharacterIsMeasuredAsItIsDrawn) {
  const ui::Font font = ui::Font::systemFont(16);
  const std::string after = "一二";
  const int aloneTo = drawn(after, font).textTo;
  for (UChar32 c = 0x20; c < 0x1F000; ++c) {
    if (!u_hasBinaryProperty(c, UCHAR_EMOJI)) continue;
    std::string character;
    icu::UnicodeString(c).toUTF8String(character);
    for (const std::string& shown : {character, character + "\uFE0F"}) {
      SCOPED_TRACE(::testing::PrintToString(shown) + " U+" + std::to_string(c));
      const Ink ink = drawn(shown + after, font);
      const double measured = modelWidthInPixels(shown, font);
      if (ink.otherPixels > 0) {
        EXPECT_NEAR(measured, font.pointSize * kScale, 0.01) << "a colour picture is one em";
      }
      // (Digits, "#" and "*" keep the model's Latin widths, which the text font draws a little otherwise.)
      if (c > 0x7E || shown != character) {
        EXPECT_NEAR(measured, ui::text_drawing::naturalWidth(shown, font) * kScale, 0.1) << "measured as drawn";
      }
      EXPECT_NEAR(ink.textTo, startOfEnd(shown, after, font) + aloneTo, 1.5) << "the text after it moved";
    }
  }
}

// A NUL byte ends no text (a peer's message may hold one): what follows it is drawn too, within the measured
// width, and the NUL leaves a mark as other control characters do.
TEST_F(TextDrawingTest, WhatFollowsANulIsDrawnToo) {
  const ui::Font font = ui::Font::systemFont(20);
  const Ink before = drawn("a", font);
  const Ink letters = drawn("ab", font);
  for (const std::string& text : {std::string("a\0b", 3), std::string("a\x01"
                                                                      "b")}) {
    SCOPED_TRACE(::testing::PrintToString(text));
    double measured = 0;
    const Ink ink = drawn(text, font, &measured);
    EXPECT_GT(ink.end, before.end + 4) << "the b after it";
    EXPECT_GT(ink.textPixels, letters.textPixels) << "both letters and a mark between them";
    EXPECT_LE(ink.end, static_cast<int>(std::ceil(measured * kScale)));
  }
}

// A label lower than the lines its text wraps over draws the lines that fit, the last of them ending with "…", as
// one that asked for no more lines would; a label with room for every line draws them all, with no "…".
TEST_F(TextDrawingTest, ALabelLowerThanItsLinesEndsTheLastItDrawsWithAnEllipsis) {
  const ui::Font font = ui::Font::systemFont(12);
  const std::string text = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十";
  const struct {
    const char* name;
    int lines;  // of room
    bool cut;
  } cases[] = {{"room for two of four lines", 2, true}, {"room for one", 1, true}, {"room for all four", 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, 120, std::ceil(c.lines * font.lineHeight())));
    label->setText(text);
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setBackgroundColor(Color::whiteColor());
    const ui::ImagePtr picture = ui::render(*label, kScale);
    ASSERT_TRUE(picture);
    const auto dark = velmo_test::darkerThan(0.5);
    const auto lines = velmo_test::inkRowRuns(*picture, label->bounds(), dark, 2);
    ASSERT_EQ(lines.size(), static_cast<size_t>(c.lines));
    const ui::Rect last{0, lines.back().first, 120, lines.back().second - lines.back().first};
    auto ink = velmo_test::inkBounds(*picture, last, dark);
    ASSERT_TRUE(ink);
    const auto tail = velmo_test::inkRuns(*picture, {ink->maxX() - 10, last.y(), 10.5, last.height()}, dark, 0.5);
    const bool dots = tail.size() >= 3 && std::all_of(tail.end() - 3, tail.end(),
                                                      [](const auto& run) { return run.second - run.first < 2.5; });
    EXPECT_EQ(dots, c.cut) << "\"…\" ends the last line drawn";
  }
}

}  // namespace
