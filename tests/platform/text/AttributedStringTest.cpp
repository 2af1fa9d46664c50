#include <gtest/gtest.h>

#include <vector>

#include "platform/text/AttributedString.h"

namespace {

using platform::AttributedString;
using Attributes = AttributedString::Attributes;
using TextRun = AttributedString::Run;

Attributes font(double size) { return Attributes{AttributedString::Font::systemFont(size), std::nullopt}; }
Attributes color(int r, int g, int b) { return Attributes{std::nullopt, AttributedString::Color::rgb(r, g, b)}; }

TEST(AttributedString, APlainTextIsOneRunWithoutAttributes) {
  const AttributedString text("hello");
  EXPECT_EQ(text.string(), "hello");
  EXPECT_EQ(text.runs(), (std::vector<TextRun>{{0, 5, {}}}));
  EXPECT_TRUE(text.attributesAt(0).empty());
  EXPECT_TRUE(AttributedString("").runs().empty());
  EXPECT_TRUE(AttributedString().runs().empty());
}

TEST(AttributedString, AddingSplitsAndMergesRuns) {
  AttributedString text("0123456789");
  text.addAttributes(font(14), 2, 3);
  EXPECT_EQ(text.runs(), (std::vector<TextRun>{{0, 2, {}}, {2, 3, font(14)}, {5, 5, {}}}));
  // Overlapping: the colour joins the font where both apply, the font keeps its place elsewhere.
  text.addAttributes(color(85, 183, 0), 4, 4);
  const Attributes both{AttributedString::Font::systemFont(14), AttributedString::Color::rgb(85, 183, 0)};
  EXPECT_EQ(text.runs(),
            (std::vector<TextRun>{{0, 2, {}}, {2, 2, font(14)}, {4, 1, both}, {5, 3, color(85, 183, 0)}, {8, 2, {}}}));
  EXPECT_EQ(text.attributesAt(4), both);
  EXPECT_EQ(text.attributesAt(9), Attributes{});
  EXPECT_EQ(text.attributesAt(10), Attributes{});
  // Neighbours with the same attributes become one run.
  text.addAttributes(font(14), 5, 3);
  text.addAttributes(color(85, 183, 0), 2, 2);
  EXPECT_EQ(text.runs(), (std::vector<TextRun>{{0, 2, {}}, {2, 6, both}, {8, 2, {}}}));
}

TEST(AttributedString, RangesAreCutToTheText) {
  AttributedString text("abc");
  text.addAttributes(font(14), 1, 100);
  EXPECT_EQ(text.runs(), (std::vector<TextRun>{{0, 1, {}}, {1, 2, font(14)}}));
  AttributedString unchanged("abc");
  unchanged.addAttributes(font(14), 3, 1);
  unchanged.addAttributes(font(14), 1, 0);
  unchanged.addAttributes(font(14), SIZE_MAX, SIZE_MAX);
  EXPECT_EQ(unchanged, AttributedString("abc"));
  AttributedString whole("abc");
  whole.addAttributes(font(14), 0, SIZE_MAX);
  EXPECT_EQ(whole.runs(), (std::vector<TextRun>{{0, 3, font(14)}}));
}

// A page colours its links one by one, in order: each range joins the neighbours on both sides that carry the same
// attributes, so the runs stay as few as the attributes make them, wherever the ranges fall.
TEST(AttributedString, RangesAddedOneByOneJoinTheirNeighboursOnBothSides) {
  AttributedString text("0123456789");
  text.addAttributes(color(0, 102, 204), 2, 2);
  text.addAttributes(color(0, 102, 204), 6, 2);
  text.addAttributes(color(0, 102, 204), 4, 2);  // between the two: one run of the three
  EXPECT_EQ(text.runs(), (std::vector<TextRun>{{0, 2, {}}, {2, 6, color(0, 102, 204)}, {8, 2, {}}}));
  text.addAttributes(color(0, 102, 204), 0, 2);  // before it, at the text's start
  text.addAttributes(color(0, 102, 204), 8, 2);  // after it, at the text's end
  EXPECT_EQ(text.runs(), (std::vector<TextRun>{{0, 10, color(0, 102, 204)}}));

  // Every other word of a long text, then the spaces between: first a run for each, then one run.
  std::string words;
  for (int k = 0; k < 2000; ++k) words += "a ";
  AttributedString page(words);
  for (size_t at = 0; at < words.size(); at += 2) page.addAttributes(color(0, 102, 204), at, 1);
  ASSERT_EQ(page.runs().size(), 4000u);
  EXPECT_EQ(page.runs()[2999], (TextRun{2999, 1, {}}));
  EXPECT_EQ(page.attributesAt(3000), color(0, 102, 204));
  EXPECT_EQ(page.attributesAt(3001), Attributes{});
  for (size_t at = 1; at < words.size(); at += 2) page.addAttributes(color(0, 102, 204), at, 1);
  EXPECT_EQ(page.runs(), (std::vector<TextRun>{{0, words.size(), color(0, 102, 204)}}));
}

TEST(AttributedString, ColoursFromByteComponents) {
  const AttributedString::Color green = AttributedString::Color::rgb(85, 183, 0);
  EXPECT_DOUBLE_EQ(green.red, 85 / 255.0);
  EXPECT_DOUBLE_EQ(green.green, 183 / 255.0);
  EXPECT_DOUBLE_EQ(green.blue, 0);
  EXPECT_DOUBLE_EQ(green.alpha, 1);
}

}  // namespace
