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

TEST(AttributedString, ColoursFromByteComponents) {
  const AttributedString::Color green = AttributedString::Color::rgb(85, 183, 0);
  EXPECT_DOUBLE_EQ(green.red, 85 / 255.0);
  EXPECT_DOUBLE_EQ(green.green, 183 / 255.0);
  EXPECT_DOUBLE_EQ(green.blue, 0);
  EXPECT_DOUBLE_EQ(green.alpha, 1);
}

}  // namespace
