/*
 * Tests small helpers for views and colours. colorFromHexRGB reads one leading hexadecimal number
 * loosely. colorWithHexString demands exactly six digits after trimming and an optional prefix.
 * The view_extension accessors each change one part of a frame. The set_border helpers always turn
 * on clipping, and convertColorToImage makes a one-point image.
 */
#include <gtest/gtest.h>

#include "support/TestProcess.h"
#include "views/ColorGenerateImage.h"
#include "views/ColorHexRGB.h"
#include "views/ViewExtension.h"
#include "views/ViewSetBorder.h"

namespace {

using ui::Color;

TEST(ColorHexRGBTest, ColourFromHexRgbReadsOneNumberFromTheStart) {
  struct Case {
    const char* text;
    Color expected;
  };
  // Leading spaces and a 0x or 0X prefix are accepted, and scanning stops at the first non-hex
  // character. "#" or no digits at all give 0, which is black. Overflow clamps to 0xFFFFFFFF,
  // whose low 24 bits give white.
  const Case cases[] = {
      {"FF0000", Color::redColor()},
      {"0xFF0000", Color::redColor()},
      {"0XFF0000", Color::redColor()},
      {"#FF0000", Color::blackColor()},  // the "#" stops the scan
      {"ffcd86", Color::rgb255(255, 205, 134)},
      {"  00ff00zz", Color::greenColor()},
      {"", Color::blackColor()},
      {"zz", Color::blackColor()},
      {"1FFFFFFFF", Color::whiteColor()},  // too large: the largest 32-bit number
  };
  for (const auto& c : cases) EXPECT_EQ(color::colorFromHexRGB(c.text), c.expected) << c.text;
}

TEST(ColorHexRGBTest, ColourWithHexStringWantsExactlySixDigits) {
  struct Case {
    const char* text;
    Color expected;
  };
  // Surrounding whitespace and a "#", 0x or 0X prefix are removed first. Any length but six gives
  // clearColor. Each two-digit pair is read on its own, so "GG" becomes 0 while "00" and "FF"
  // still count.
  const Case cases[] = {
      {"  #00ff00\n", Color::greenColor()},
      {"0X0000FF", Color::blueColor()},
      {"0x0000ff", Color::blueColor()},
      {"e6e6e6", Color::rgb255(230, 230, 230)},
      {"12345", Color::clearColor()},
      {"1234567", Color::clearColor()},
      {"#12345", Color::clearColor()},
      {"GG00FF", Color::rgb255(0, 0, 255)},  // a pair that does not scan counts 0
      {"", Color::clearColor()},
  };
  for (const auto& c : cases) EXPECT_EQ(color::colorWithHexString(c.text), c.expected) << c.text;
}

class ViewCategoriesTest : public velmo_test::ProcessTest {};

TEST_F(ViewCategoriesTest, FrameAccessorsReplaceOnePartOnly) {
  auto v = std::make_shared<ui::View>(ui::Rect(10, 20, 30, 40));
  // Only the width changes; origin and height stay as they were.
  view_extension::setWidth(*v, 50);
  EXPECT_EQ(v->frame(), ui::Rect(10, 20, 50, 40));
  view_extension::setX(*v, 1);
  view_extension::setY(*v, 2);
  view_extension::setHeight(*v, 3);
  EXPECT_EQ(v->frame(), ui::Rect(1, 2, 50, 3));
  view_extension::setSize(*v, {7, 8});
  view_extension::setOrigin(*v, {5, 6});
  EXPECT_EQ(v->frame(), ui::Rect(5, 6, 7, 8));
  EXPECT_EQ(view_extension::x(*v), 5);
  EXPECT_EQ(view_extension::height(*v), 8);
  EXPECT_EQ(view_extension::size(*v), (ui::Size{7, 8}));
  EXPECT_EQ(view_extension::origin(*v), (ui::Point{5, 6}));
}

TEST_F(ViewCategoriesTest, BordersClipToTheBounds) {
  ui::View v(ui::Rect(0, 0, 10, 10));
  // Arguments are the border width, the border colour and the corner radius; clipping is switched
  // on as well.
  set_border::setborderWidth(v, 0.5f, Color::redColor(), 4);
  EXPECT_TRUE(v.clipsToBounds());
  EXPECT_EQ(v.borderWidth(), 0.5);
  EXPECT_EQ(v.borderColor(), Color::redColor());
  EXPECT_EQ(v.cornerRadius(), 4);
  ui::View w(ui::Rect(0, 0, 10, 10));
  // Setting only a corner radius still clips, and leaves the border width at 0.
  set_border::setborderCornerRadius(w, 5);
  EXPECT_TRUE(w.clipsToBounds());
  EXPECT_EQ(w.cornerRadius(), 5);
  EXPECT_EQ(w.borderWidth(), 0);
}

TEST_F(ViewCategoriesTest, AColourImageIsOnePointAtScaleOne) {
  auto image = color::convertColorToImage(Color::rgb255(85, 183, 0, 0.5));
  EXPECT_EQ(image->size(), (ui::Size{1, 1}));
  EXPECT_EQ(image->scale(), 1);
  Color c = image->colorAtPoint({0, 0});
  // The tolerances allow for the colour being stored premultiplied at 8 bits per channel.
  EXPECT_NEAR(c.green255(), 183, 2);  // kept premultiplied at 8 bits
  EXPECT_NEAR(c.alpha, 0.5, 0.01);
}

}  // namespace
