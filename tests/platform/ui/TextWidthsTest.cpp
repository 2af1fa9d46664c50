// Text measured as it is drawn: symbols, enclosed numbers, shapes and "⌫" take the width the shipped fonts draw
// them at, an emoji sequence drawn as one picture (a ZWJ family, a flag, a skin-toned hand, a keycap, a flag of
// tags) is one em, and every character of a line is drawn in the room the model measured for it, so no line is
// narrowed to fit what it draws.
#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/DefaultTextMetrics.h"
#include "platform/ui/TextDrawing.h"
#include "platform/ui/TextLayout.h"
#include "support/DrawnInk.h"
#include "support/TestProcess.h"

namespace {

using ui::Font;

class TextWidthsTest : public velmo_test::ProcessTest {};

constexpr double kWidthsScale = 2;

// The model's width of `text` on one line, in points.
double measuredWidth(const std::string& text, const Font& font) {
  const ui::TextLayout layout = ui::layoutText(platform::AttributedString(text), {font, 0, 1});
  return layout.lines.empty() ? 0 : layout.lines[0].width;
}

bool isInk(const ui::Color& c) { return velmo_test::lightness(c) < 0.9; }
// A picture's pixels: off the line from white to the text's blue, (1 − a, 1 − a, 1), that text pixels lie on.
bool isPicture(const ui::Color& c) {
  return velmo_test::lightness(c) < 0.9 && (std::abs(c.red - c.green) > 0.1 || c.blue < 0.9);
}

// Where a person finds a known word of the line: the ink inside the room the model gives it.
std::optional<ui::Rect> inkOfWord(const ui::Image& picture, double from, double width) {
  return velmo_test::inkBounds(picture, {from, 0, width, picture.size().height}, isInk);
}

// Lines with characters the fonts draw wider than 0.6 em, and pictures of several characters: the Chinese word of
// each stands where the model measured it, drawn as wide as alone. Before, "★★★★☆ 好评咖啡店" drew its Chinese at
// 81 % of its width and "①满30减5 ②买一送一" at 90 %, and a word after a family or a flag stood three ems or one em
// left of where it was measured.
TEST_F(TextWidthsTest, EachLinesChineseKeepsItsPlaceAndFullWidth) {
  struct Case {
    const char* name;
    std::string before;
    std::string word;
    std::string after;
  };
  const Case cases[] = {
      {"stars", "★★★★☆ ", "好评咖啡店", ""},
      {"enclosed numbers", "①满30减5 ②", "买一送一", " ③会员八折"},
      {"geometric shapes", "○●□■△▲◆", "形状", "◇"},
      {"a ball among numbers", "⚽①②③ ", "比赛", ""},
      {"the delete key's sign", "⌫", "删除", "⌫"},
      {"quotation marks, a dash and an ellipsis", "“好评”——", "咖啡", "……"},
      {"arrows, a tick and a reference mark", "→✓※↔", "完成", "←"},
      {"box drawing", "┏━┓╋", "表格", "┛"},
      {"Latin the CJK font draws wider than the model", "mnrtfw|`#", "中文", "WiFi"},
      {"another script its font draws wider than the model", "மொழி தமிழ் ", "中文", "ᎣᏏᏲ"},
      {"a family joined by ZWJ", "👨‍👩‍👧‍👦", "全家", "👨‍👩‍👧‍👦"},
      {"flags", "🇨🇳🇯🇵", "国旗", "🏴󠁧󠁢󠁥󠁮󠁧󠁿"},
      {"skin-toned hands", "👍🏽✌🏿", "点赞", "👋🏻"},
      {"keycaps and a profession", "1️⃣#️⃣👩🏽‍💻", "程序", "🏳️‍🌈"},
  };
  const Font font = Font::systemFont(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.before + c.word + c.after);
    const double wordWidth = measuredWidth(c.word, font);
    const double at = measuredWidth(c.before + c.word, font) - wordWidth;
    const auto alone = inkOfWord(*velmo_test::drawnLabel(c.word, font, kWidthsScale), 0, wordWidth);
    const auto inLine =
        inkOfWord(*velmo_test::drawnLabel(c.before + c.word + c.after, font, kWidthsScale), at, wordWidth);
    ASSERT_TRUE(alone);
    if (!inLine) {
      ADD_FAILURE() << "nothing drawn where the word was measured";
      continue;
    }
    EXPECT_NEAR(inLine->x() - at, alone->x(), 0.5) << "the word's ink starts elsewhere in its room than alone";
    EXPECT_NEAR(inLine->width(), alone->width(), 0.5)
        << "the ink in the word's room is " << inLine->width() << " points wide, the word alone " << alone->width()
        << ": the line narrowed, or a neighbour drawn into the word's room";
  }
}

// Each sequence drawn as one picture is measured one em and drawn in that em at the size of a single emoji; before,
// a family was measured four ems and a flag or a skin-toned hand two.
TEST_F(TextWidthsTest, APictureOfSeveralCharactersIsOneEm) {
  const Font font = Font::systemFont(20);
  const double single = [&] {
    const ui::ImagePtr picture = velmo_test::drawnLabel("好😀好", font, kWidthsScale);
    return velmo_test::inkBounds(*picture, {20, 0, 20, picture->size().height}, isPicture)->width();
  }();
  for (const std::string cluster :
       {"👨‍👩‍👧‍👦", "👩‍❤️‍👨", "🇨🇳", "🏴󠁧󠁢󠁥󠁮󠁧󠁿", "👍🏽",
        "🧑🏿‍🚀", "#️⃣", "🏳️‍🌈"}) {
    SCOPED_TRACE(cluster);
    EXPECT_DOUBLE_EQ(measuredWidth(cluster, font), 20);
    const ui::ImagePtr picture = velmo_test::drawnLabel("好" + cluster + "好", font, kWidthsScale);
    const auto drawn =
        velmo_test::inkBounds(*picture, {0, 0, picture->size().width, picture->size().height}, isPicture);
    ASSERT_TRUE(drawn) << "drawn as a picture";
    EXPECT_GE(drawn->x(), 20 - 0.5) << "within its em";
    EXPECT_LE(drawn->maxX(), 40 + 0.5) << "within its em";
    EXPECT_GE(drawn->width(), single - 4) << "as large as a single emoji, not squeezed";
  }
}

// A picture of several characters is one glyph to layout: wrapping and truncation keep it whole, and a bubble of
// five families is one line five ems wide, not twenty ems wrapped.
TEST_F(TextWidthsTest, LayoutKeepsAPictureWhole) {
  const Font font = Font::systemFont(10);
  const std::string family = "👨‍👩‍👧‍👦";
  std::string five;
  for (int i = 0; i < 5; ++i) five += family;
  ui::TextLayout wrapped = ui::layoutText(platform::AttributedString(five), {font, 50, 0, ui::LineBreakMode::WordWrap});
  ASSERT_EQ(wrapped.lines.size(), 1u);
  EXPECT_EQ(wrapped.size, (ui::Size{50, 12}));

  const std::string mixed = "家" + family + "🇨🇳" + "👍🏽" + "国" + family;
  for (const auto mode : {ui::LineBreakMode::CharWrap, ui::LineBreakMode::WordWrap}) {
    const ui::TextLayout lines = ui::layoutText(platform::AttributedString(mixed), {font, 25, 0, mode});
    std::vector<std::string> shown;
    for (const ui::TextLine& line : lines.lines) shown.push_back(mixed.substr(line.begin, line.end - line.begin));
    EXPECT_EQ(shown, (std::vector<std::string>{"家" + family, "🇨🇳👍🏽", "国" + family}));
  }
  const ui::TextLayout cut =
      ui::layoutText(platform::AttributedString(mixed), {font, 30, 1, ui::LineBreakMode::TruncateTail});
  ASSERT_EQ(cut.lines.size(), 1u);
  EXPECT_TRUE(cut.lines[0].truncated);
  EXPECT_EQ(mixed.substr(cut.lines[0].begin, cut.lines[0].end - cut.lines[0].begin), "家" + family);
  EXPECT_DOUBLE_EQ(cut.lines[0].width, 30) << "two ems and the ellipsis's one, as the CJK font draws it";
}

// The model and the fonts agree on every character of the blocks where they once disagreed, and on sequences:
// the committed table is the app's fonts' (tools/textwidths writes it anew when they change), and a sequence
// the emoji font does not draw as one picture is measured as the pictures it is drawn as.
TEST_F(TextWidthsTest, TheModelMeasuresWhatTheFontsDraw) {
  const Font font = Font::systemFont(100);
  ui::DefaultTextMetrics model;
  const std::pair<char32_t, char32_t> blocks[] = {
      {0x00A0, 0x00FF},    // Latin-1: "·", "×", "¥", "©"
      {0x2010, 0x2027},    // general punctuation: dashes, quotation marks, "…"
      {0x2030, 0x205E},    // and "‰", "※", "‼"
      {0x2100, 0x214F},    // letterlike symbols: "℃", "℉", "№", "™"
      {0x2190, 0x27BF},    // arrows to dingbats: "→", "⌫", "①", "┃", "█", "■", "★", "✓"
      {0x2B00, 0x2BFF},    // symbols and arrows
      {0x3000, 0x303F},    // CJK symbols and punctuation
      {0x3200, 0x32FF},    // enclosed CJK letters
      {0xFF61, 0xFFDC},    // half-width forms
      {0x1F100, 0x1F1FF},  // enclosed alphanumerics supplement
  };
  int compared = 0;
  for (const auto& [first, last] : blocks) {
    for (char32_t c = first; c <= last; ++c) {
      if (!ui::DefaultTextMetrics::ruleWidth(c)) continue;  // ASCII, marks, colour pictures: fixed by the rules
      std::string character;
      icu::UnicodeString(static_cast<UChar32>(c)).toUTF8String(character);
      const double drawn = ui::text_drawing::naturalWidth(character, font);
      if (drawn < 0) continue;  // no font draws it
      ++compared;
      EXPECT_NEAR(model.advance(c, font), drawn, 0.1)
          << "U+" << std::hex << static_cast<unsigned>(c) << " " << character;
    }
  }
  EXPECT_GT(compared, 1500);

  for (const std::string sequence : {"👨‍👩‍👧‍👦", "🇨🇳", "👍🏽", "🏴󠁧󠁢󠁥󠁮󠁧󠁿",
                                     "1️⃣", "👁️‍🗨️", "🇦🇦", "👍‍🍕"}) {
    SCOPED_TRACE(sequence);
    EXPECT_NEAR(measuredWidth(sequence, font), ui::text_drawing::naturalWidth(sequence, font), 1);
  }
}

}  // namespace
