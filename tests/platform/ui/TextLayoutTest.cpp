/*
 * Checks how text is measured and broken into lines, and how labels size and draw it. The checks
 * run against the default width model, which gives fixed advances per script, and against one
 * installed model. Each case lays a string out through ui::layoutText in a TextStyle and checks
 * the line count, the byte ranges of the lines, truncation, and the resulting size. The installed
 * model is process-wide state, so its test puts the default back before it ends. Label cases check
 * that sizeThatFits, sizeToFit and drawing agree with the layout that the label's settings give.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/DefaultTextMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/ViewRenderer.h"
#include "support/DrawnInk.h"
#include "support/TestProcess.h"

namespace {

using ui::Font;
using ui::LineBreakMode;
using ui::Size;
using ui::TextStyle;

class TextLayoutTest : public velmo_test::ProcessTest {};

// A count of zero or less gives an empty string.
std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Wraps plain text with no attributes, so the style's font covers every character.
ui::TextLayout layout(const std::string& text, TextStyle style) {
  return ui::layoutText(platform::AttributedString(text), style);
}

TEST_F(TextLayoutTest, TheDefaultModelGivesFixedWidthsPerScript) {
  // Asks the model directly, with no layout, so these advances are unrounded.
  ui::DefaultTextMetrics m;
  const Font f = Font::systemFont(10);
  EXPECT_DOUBLE_EQ(m.advance(U'中', f), 10);   // CJK: one em
  EXPECT_DOUBLE_EQ(m.advance(U'，', f), 10);   // full-width punctuation
  EXPECT_DOUBLE_EQ(m.advance(U'W', f), 9.44);  // from the Latin table
  EXPECT_DOUBLE_EQ(m.advance(U'i', f), 2.22);
  EXPECT_DOUBLE_EQ(m.advance(U' ', f), 2.78);
  EXPECT_DOUBLE_EQ(m.advance(U'ก', f), 6);  // letters of scripts the CJK font does not write: 0.6 em
  EXPECT_DOUBLE_EQ(m.advance(U'\u0301', f), 0);
  // Line height here is 1.2 em, which matches the 12-point lines that 10-point text gives in the
  // cases below.
  EXPECT_DOUBLE_EQ(Font::systemFont(15).lineHeight(), 18);
  EXPECT_DOUBLE_EQ(Font::boldSystemFont(20).descender(), -5);
}

// Here style is {font, width, line limit}. A width of 0 sets no wrapping edge and a limit of 0
// allows any number of lines. The expected size is in whole points, rounded up from the summed
// advances.
struct LayoutCase {
  const char* name;
  std::string text;
  TextStyle style;
  size_t lines;
  Size size;
};

TEST_F(TextLayoutTest, SizesOfTexts) {
  const Font f15 = Font::systemFont(15);
  // "latin rounded up": the advances of "Hi" sum to under 10, and the size rounds that up to 10.
  // "cjk wraps at the width": 21 characters at 15 points need 315, so 20 fit in 300 and one moves
  // to a second line, giving two lines of 18. "explicit breaks": the trailing newline opens a
  // third, empty line, giving 36. "line limit": the second line is "b" plus a one-em ellipsis, so
  // 5.56 + 10 rounds up to 16.
  const std::vector<LayoutCase> cases = {
      {"empty", "", {f15, 0, 0}, 0, {0, 0}},
      {"cjk one line", "分享成功", {f15, 0, 1}, 1, {60, 18}},
      {"latin rounded up", "Hi", {Font::systemFont(10), 0, 1}, 1, {10, 12}},
      {"mixed", "OK好", {Font::systemFont(10), 0, 1}, 1, {25, 12}},  // 7.78 + 6.67 + 10
      {"cjk wraps at the width", repeat("字", 21), {f15, 300, 0}, 2, {300, 36}},
      {"words wrap whole", "hello world", {Font::systemFont(10), 30, 0}, 2, {24, 24}},
      {"line limit ends in an ellipsis", "a\nb\nc", {Font::systemFont(10), 0, 2}, 2, {16, 24}},  // 5.56 + 10
      {"explicit breaks", "ab\ncd\n", {Font::systemFont(10), 0, 0}, 3, {12, 36}},
      {"long word breaks by character", "abcdefghij", {Font::systemFont(10), 20, 0}, 3, {20, 36}},
  };
  for (const auto& c : cases) {
    ui::TextLayout l = layout(c.text, c.style);
    EXPECT_EQ(l.lines.size(), c.lines) << c.name;
    // The actual size is printed with the case name, so a failing row can be found in the table.
    EXPECT_EQ(l.size, c.size) << c.name << ": " << ui::toString(l.size);
  }
}

// Line begin and end are byte offsets into the UTF-8 text, so substr yields each line's own
// characters. No line limit is set, so every wrapped line is returned.
std::vector<std::string> linesOf(const std::string& text, double width) {
  std::vector<std::string> out;
  for (const auto& line : layout(text, {Font::systemFont(10), width, 0, LineBreakMode::WordWrap}).lines) {
    out.push_back(text.substr(line.begin, line.end - line.begin));
  }
  return out;
}

TEST_F(TextLayoutTest, WordWrapBreaksWhereUnicodeAllowsALineToStart) {
  struct Case {
    const char* name;
    std::string text;
    double width;
    std::vector<std::string> lines;
  };
  // At 10 pt a CJK character is 10 wide; "hello" is 24.
  const std::vector<Case> cases = {
      {"a full stop at the edge takes the character before it along", "一二三四。五六", 40, {"一二三", "四。五六"}},
      {"a comma likewise", "一二三四，五六七", 40, {"一二三", "四，五六", "七"}},
      {"a closing bracket likewise", "一（二三四）", 50, {"一（二三", "四）"}},
      {"an opening bracket goes with what follows", "一二三（四）", 50, {"一二三", "（四）"}},
      {"plain CJK breaks between any two", "一二三四五六", 40, {"一二三四", "五六"}},
      {"latin words break at spaces", "hello world again", 30, {"hello", "world", "again"}},
      {"spaces at the edge hang", "hello   world", 26, {"hello", "world"}},
      {"a word longer than the line still breaks", "abcdefghij", 20, {"abc", "defg", "hij"}},
      {"latin then CJK", "OK好的。", 25, {"OK好", "的。"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = linesOf(c.text, c.width);
    EXPECT_EQ(lines, c.lines);
    for (size_t k = 1; k < lines.size(); ++k) {
      // rfind(x, 0) == 0 means the line starts with x. No line after the first may open with a
      // closing mark. Layout keeps one by pulling the character before it down, as in "四。五六".
      for (const char* closing : {"。", "，", "）"}) EXPECT_NE(lines[k].rfind(closing, 0), 0u) << lines[k];
    }
  }
}

TEST_F(TextLayoutTest, TruncationEndsTheLastLineInAnEllipsisWithinTheWidth) {
  // Three characters (30) and the ellipsis (10) make 40, which fits in 45. A fourth character
  // would make 50 and overflow.
  ui::TextLayout l = layout("一二三四五六七八九十", {Font::systemFont(10), 45, 1, LineBreakMode::TruncateTail});
  ASSERT_EQ(l.lines.size(), 1u);
  EXPECT_TRUE(l.lines[0].truncated);
  // Each of these characters is three bytes in UTF-8, so three characters span 9 bytes.
  EXPECT_EQ(l.lines[0].end - l.lines[0].begin, 3u * 3);  // three characters and "…" (one em, as drawn) fit in 45
  EXPECT_DOUBLE_EQ(l.lines[0].width, 40);

  ui::TextLayout clipped = layout("一二三四五六七八九十", {Font::systemFont(10), 45, 1, LineBreakMode::Clip});
  EXPECT_FALSE(clipped.lines[0].truncated);
  // Clip mode adds no ellipsis, and the layout reports the full 45 width.
  EXPECT_EQ(clipped.size.width, 45);
}

TEST_F(TextLayoutTest, RunsWithTheirOwnFontSizeMeasureInIt) {
  platform::AttributedString text("ab中");
  // Only the given range gets the 20-point font. The rest keeps the style's 10 points.
  text.addAttributes({platform::AttributedString::Font::systemFont(20), std::nullopt}, 2, 3);
  ui::TextLayout l = ui::layoutText(text, {Font::systemFont(10), 0, 1});
  EXPECT_EQ(l.size, (Size{32, 24}));  // 5.56 + 5.56 + 20, one line as high as its biggest font
}

TEST_F(TextLayoutTest, AnInstalledModelReplacesTheDefault) {
  struct Mono final : ui::TextMetrics {
    double advance(char32_t, const Font& f) const override { return f.pointSize; }
    double ascender(const Font& f) const override { return f.pointSize; }
    double descender(const Font&) const override { return 0; }
  };
  // The model is process-wide, so the next line's reset keeps later tests on the default.
  ui::TextMetrics::setCurrent(std::make_shared<Mono>());
  // The width is three advances of 10. The height is Mono's ascender of 10 with a descender of 0.
  EXPECT_EQ(layout("abc", {Font::systemFont(10), 0, 1}).size, (Size{30, 10}));
  ui::TextMetrics::setCurrent(nullptr);
  // Back on the default model, the widths of "abc" round up to 17.
  EXPECT_EQ(layout("abc", {Font::systemFont(10), 0, 1}).size, (Size{17, 12}));
}

TEST_F(TextLayoutTest, LabelSizesFollowTheirLineSettings) {
  auto label = std::make_shared<ui::Label>(ui::Rect(0, 10, 300, 10));
  label->setFont(Font::systemFont(15));
  label->setText(repeat("长", 25));
  // With one line, the proposed width of 300 is ignored: 25 × 15 = 375 on a single line.
  EXPECT_EQ(label->sizeThatFits({300, 0}), (Size{375, 18}));  // one line: the width does not limit
  label->setNumberOfLines(0);
  // With unlimited lines, sizeToFit wraps at the frame's width of 300, giving 20 characters per
  // line and two lines of 18. The origin (0, 10) is kept.
  label->sizeToFit();
  EXPECT_EQ(label->frame(), ui::Rect(0, 10, 300, 36));
  label->setNumberOfLines(1);
  label->setText("");
  label->sizeToFit();
  EXPECT_EQ(label->frame().size, (Size{0, 0}));
}

TEST_F(TextLayoutTest, LineSpacingGoesBetweenLinesInMeasuringAndDrawing) {
  const Font f15 = Font::systemFont(15);
  TextStyle spaced{f15, 300, 0, LineBreakMode::WordWrap, 3};
  EXPECT_EQ(layout("一行", spaced).size, (Size{30, 18})) << "one line: no spacing";
  // Two lines of 18 plus one gap of 3.
  EXPECT_EQ(layout(repeat("字", 21), spaced).size, (Size{300, 39}));
  EXPECT_EQ(layout("a\nb\nc", spaced).size.height, 60);  // three lines of 18 and two gaps of 3
  EXPECT_EQ(layout("", spaced).size, (Size{0, 0}));

  // A label measures with its spacing and draws every line the measured height holds.
  auto label = std::make_shared<ui::Label>();
  label->setFont(f15);
  label->setNumberOfLines(0);
  label->setLineSpacing(3);
  label->setText("a\nb\nc");
  label->sizeToFit();
  EXPECT_EQ(label->frame().size.height, 60);
  // The label must lay out all three lines in its measured bounds. Without the spacing, 60 points
  // would be read as holding more lines than drawn.
  EXPECT_EQ(label->layoutInBounds().lines.size(), 3u);
  EXPECT_DOUBLE_EQ(label->layoutInBounds().lineSpacing, 3);
}

// A line break ends its line whatever cluster stands before it: Unicode keeps CR LF together as one cluster, and
// the break must not join the combining mark, selector or flag before it into one glyph with no break in it. A
// label of such a text shows its two lines, the second starting with its first word.
TEST_F(TextLayoutTest, ALineBreakAfterAnyClusterStartsANewLine) {
  const Font f15 = Font::systemFont(15);
  const struct {
    const char* name;
    std::string first;
    std::string breaks;
  } cases[] = {
      {"CR LF after a letter", "Cafe", "\r\n"},
      {"CR LF after a combining mark", "Cafe\u0301", "\r\n"},
      {"LF after a combining mark", "Cafe\u0301", "\n"},
      {"CR LF after an emoji with its selector", "好\u2764\uFE0F", "\r\n"},
      {"CR LF after a flag", "好\U0001F1E8\U0001F1F3", "\r\n"},
      {"CR LF after a family", "好\U0001F468\u200D\U0001F469\u200D\U0001F467", "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.first + c.breaks + "Bar 中";
    // A width of 300 is enough for both short lines, so only the break in the text can split them.
    const ui::TextLayout lines = layout(text, {f15, 300, 0});
    ASSERT_EQ(lines.lines.size(), 2u);
    EXPECT_EQ(text.substr(lines.lines[1].begin, lines.lines[1].end - lines.lines[1].begin), "Bar 中");
    // Two lines of 18 at 15 points.
    EXPECT_EQ(lines.size.height, 36);

    auto label = std::make_shared<ui::Label>();
    label->setFont(f15);
    label->setNumberOfLines(0);
    label->setText(text);
    label->setTextColor(ui::Color::blackColor());
    label->setBackgroundColor(ui::Color::whiteColor());
    label->sizeToFit();
    // Drawn at scale 2 in black on white. Ink rows darker than 0.5 are then counted, so two runs
    // mean two drawn lines.
    const ui::ImagePtr picture = ui::render(*label, 2);
    const auto rows = velmo_test::inkRowRuns(*picture, label->bounds(), velmo_test::darkerThan(0.5), 2);
    EXPECT_EQ(rows.size(), 2u) << "drawn on two lines";
  }
}

}  // namespace
