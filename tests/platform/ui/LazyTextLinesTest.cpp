// A long text laid out a piece at a time has the lines the whole text laid out at once has, each once and at its
// place: the line the cut between two pieces falls in is found once, from the next piece, whatever stands there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/LazyTextLines.h"
#include "platform/ui/TextLayout.h"
#include "support/TestProcess.h"

namespace {

class LazyTextLinesTest : public velmo_test::ProcessTest {};

// `unit` repeated until the text passes three pieces.
std::string piecesOf(const std::string& unit) {
  std::string text;
  while (text.size() < 3 * ui::LazyTextLines::kPieceBytes + 100) text += unit;
  return text;
}

std::string numberedWords() {
  std::string words;
  for (int k = 1; words.size() < 3 * ui::LazyTextLines::kPieceBytes + 100; ++k) words += "w" + std::to_string(k) + " ";
  return words;
}

TEST_F(LazyTextLinesTest, TheLinesFoundPieceByPieceAreTheWholeTextsEachOnce) {
  const ui::Font font = ui::Font::systemFont(16);
  constexpr double kWidth = 300;
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"numbered words", numberedWords()},
      {"Chinese with its punctuation", piecesOf("今天的咖啡很好喝，我们明天再来。")},
      {"words, emoji and accents", piecesOf("Café ☕ 好评 👨‍👩‍👧 naïve ")},
      {"paragraphs", piecesOf("短段落\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::TextLayout whole =
        ui::layoutText(platform::AttributedString(c.text), {font, kWidth, 0, ui::LineBreakMode::WordWrap});
    ui::LazyTextLines lazy(c.text, font, kWidth);
    const std::vector<ui::LazyTextLines::Line> found = lazy.linesBetween(0, 1e9);
    ASSERT_TRUE(lazy.isComplete());
    ASSERT_EQ(found.size(), whole.lines.size());
    double top = 0;
    for (size_t i = 0; i < found.size(); ++i) {
      const ui::TextLine& expected = whole.lines[i];
      const ui::TextLine& line = found[i].line;
      ASSERT_EQ(std::make_pair(line.begin, line.end), std::make_pair(expected.begin, expected.end))
          << "line " << i << ": \"" << c.text.substr(line.begin, line.end - line.begin) << "\", laid out whole \""
          << c.text.substr(expected.begin, expected.end - expected.begin) << "\"";
      EXPECT_DOUBLE_EQ(found[i].top, top) << "line " << i;
      top += expected.height;
    }
    EXPECT_DOUBLE_EQ(lazy.foundHeight(), top);
  }
}

}  // namespace
