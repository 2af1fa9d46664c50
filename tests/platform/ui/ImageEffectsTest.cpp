#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageEffects.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's hooks on every allocation (its header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

using ui::Bitmap;
using ui::Color;
using ui::Image;
using ui::ImagePtr;

ImagePtr picture(int w, int h, double scale, const std::function<Color(int, int)>& colour) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) b.setColorAt(x, y, colour(x, y));
  }
  return std::make_shared<Image>(std::move(b), scale);
}

// Black on the left, white from column `edge` on.
ImagePtr edge(int w, int h, int edgeColumn) {
  return picture(w, h, 1, [=](int x, int) { return x < edgeColumn ? Color::blackColor() : Color::whiteColor(); });
}

// Standard normal distribution.
double phi(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// Across a sharp edge a Gaussian blur of standard deviation s (in pixels) leaves Φ(d / s) of the bright side at
// distance d; the blur is an approximation, so its levels are checked within a few hundredths.
TEST(ImageEffectsTest, AnEdgeSpreadsAsAGaussianOfTheRadiusInPixels) {
  struct Case {
    double radius;  // points
    double scale;
  };
  for (const Case& c : {Case{5, 1}, Case{5, 2}, Case{2, 1}, Case{12, 1}, Case{1.5, 3}}) {
    SCOPED_TRACE(testing::Message() << "radius " << c.radius << " at " << c.scale << "x");
    const double sigma = c.radius * c.scale;
    const int w = static_cast<int>(std::ceil(sigma * 16));
    const int edgeColumn = w / 2;
    Bitmap b = edge(w, 9, edgeColumn)->bitmap();
    auto blurred = ui::applyBlur(Image(std::move(b), c.scale), c.radius, Color::clearColor(), 1);
    ASSERT_TRUE(blurred);
    EXPECT_EQ(blurred->pixelWidth(), w);
    EXPECT_EQ(blurred->pixelHeight(), 9);
    EXPECT_EQ(blurred->scale(), c.scale);
    for (double d : {-2.0, -1.0, 0.0, 1.0, 2.0}) {
      // The pixel whose centre is d standard deviations right of the edge.
      const int x = edgeColumn + static_cast<int>(std::lround(d * sigma - 0.5));
      const double centre = x + 0.5 - edgeColumn;
      const Color got = blurred->bitmap().colorAt(x, 4);
      EXPECT_NEAR(got.red, phi(centre / sigma), 0.06) << "at " << d << " sigma";
      EXPECT_EQ(got.red255(), got.blue255());
      EXPECT_EQ(got.alpha255(), 255);
    }
    // No steps or ripples from the shrunk copy: the rise is smooth all the way.
    for (int x = 1; x < w; ++x) {
      const int rise = blurred->bitmap().colorAt(x, 4).red255() - blurred->bitmap().colorAt(x - 1, 4).red255();
      EXPECT_GE(rise, 0) << x;
      EXPECT_LE(rise, std::max(3, static_cast<int>(std::ceil(255 / sigma / 2)))) << x;
    }
    EXPECT_EQ(blurred->bitmap().colorAt(0, 4), Color::blackColor());
    EXPECT_EQ(blurred->bitmap().colorAt(w - 1, 0), Color::whiteColor());
  }
}

// Radii from outside (a view's field) are not bounded by anything; beyond the picture's size they all give its
// flat mean.
TEST(ImageEffectsTest, AnEndlessRadiusGivesThePicturesMeanEverywhere) {
  auto halves = picture(20, 10, 1, [](int x, int) { return x < 10 ? Color::redColor() : Color::blueColor(); });
  for (double radius : {1e12, std::numeric_limits<double>::infinity(), 200.0}) {
    SCOPED_TRACE(radius);
    auto blurred = ui::applyBlur(*halves, radius, Color::clearColor(), 1);
    ASSERT_TRUE(blurred);
    for (int x : {0, 9, 10, 19}) {
      const Color c = blurred->bitmap().colorAt(x, 5);
      EXPECT_NEAR(c.red255(), 128, 12) << x;
      EXPECT_NEAR(c.blue255(), 128, 12) << x;
    }
  }
  EXPECT_EQ(ui::applyBlur(*halves, std::nan(""), Color::clearColor(), 1)->bitmap().pixels, halves->bitmap().pixels)
      << "no radius, no blur";
}

// Saturation scales each colour's distance from its grey; the tint lies over everything.
TEST(ImageEffectsTest, SaturationAndTintApplyWithAndWithoutABlur) {
  const Color teal = Color::rgb255(60, 160, 140);
  auto flat = picture(24, 12, 1, [&](int, int) { return teal; });
  struct Case {
    double radius;
    double saturation;
    Color tint;
    bool grey;         // red, green and blue alike
    bool moreVivid;    // further from grey than the picture
    int whiteAtLeast;  // the least channel, raised by a white tint
  };
  for (const Case& c :
       {Case{0, 0, Color::clearColor(), true, false, 0}, Case{4, 0, Color::clearColor(), true, false, 0},
        Case{0, 1.5, Color::clearColor(), false, true, 0}, Case{4, 1.5, Color::clearColor(), false, true, 0},
        Case{4, 1, Color::withWhite(1, 0.5), false, false, 150}}) {
    SCOPED_TRACE(testing::Message() << c.radius << " " << c.saturation << " " << c.tint.alpha);
    auto result = ui::applyBlur(*flat, c.radius, c.tint, c.saturation);
    ASSERT_TRUE(result);
    const Color got = result->bitmap().colorAt(12, 6);
    EXPECT_EQ(got.alpha255(), 255);
    if (c.grey) {
      EXPECT_NEAR(got.red255(), got.green255(), 1);
      EXPECT_NEAR(got.green255(), got.blue255(), 1);
    }
    if (c.moreVivid) {
      EXPECT_GT(got.green255() - got.red255(), 100 + 20);
    }
    if (c.whiteAtLeast > 0) {
      EXPECT_GE(got.red255(), c.whiteAtLeast);
      EXPECT_NEAR(got.red255(), (60 + 255) / 2, 2);
    }
    EXPECT_EQ(result->bitmap().colorAt(0, 0), got) << "a flat picture stays flat";
  }
}

// The blur shows through the mask's alpha only, the picture itself elsewhere; the mask is drawn over the
// picture's size whatever its own. The tint covers both.
TEST(ImageEffectsTest, TheBlurShowsThroughTheMaskAndThePictureElsewhere) {
  // Columns alternately black and white: blurred, a mid grey.
  auto stripes = picture(40, 20, 1, [](int x, int) { return x % 2 ? Color::whiteColor() : Color::blackColor(); });
  auto leftOpaque = [](int w, int h) {
    return picture(w, h, 1, [w](int x, int) { return x < w / 2 ? Color::blackColor() : Color::clearColor(); });
  };
  for (const ImagePtr& mask : {leftOpaque(40, 20), leftOpaque(2, 1)}) {
    SCOPED_TRACE(mask->pixelWidth());
    auto result = ui::applyBlur(*stripes, 3, Color::clearColor(), 1, mask);
    ASSERT_TRUE(result);
    const Color blurred = result->bitmap().colorAt(8, 10);
    EXPECT_NEAR(blurred.red255(), 128, 16);
    EXPECT_EQ(blurred.alpha255(), 255);
    EXPECT_EQ(result->bitmap().colorAt(30, 10), Color::blackColor()) << "the picture itself, sharp";
    EXPECT_EQ(result->bitmap().colorAt(31, 10), Color::whiteColor());

    auto tinted = ui::applyBlur(*stripes, 3, Color::rgba(1, 0, 0, 0.5), 1, mask);
    EXPECT_NEAR(tinted->bitmap().colorAt(30, 10).red255(), 128, 1);
    EXPECT_NEAR(tinted->bitmap().colorAt(8, 10).red255(), 128 + 64, 10);
  }
}

// A picture with clear parts keeps them: the blur lies over the picture, so the sharp shape still shows
// through the blur's soft edge, and nothing appears where both are clear.
TEST(ImageEffectsTest, ATranslucentPictureKeepsItsShapeUnderItsBlur) {
  auto square = picture(60, 60, 2, [](int x, int y) {
    return x >= 20 && x < 40 && y >= 20 && y < 40 ? Color::greenColor() : Color::clearColor();
  });
  auto result = ui::applyBlur(*square, 2, Color::clearColor(), 1);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->size(), square->size());
  EXPECT_EQ(result->bitmap().colorAt(0, 0), Color::clearColor());
  EXPECT_EQ(result->bitmap().colorAt(30, 30), Color::greenColor());
  const Color inside = result->bitmap().colorAt(20, 30);  // the square's edge: sharp picture under the blur
  EXPECT_EQ(inside.alpha255(), 255);
  EXPECT_EQ(inside.green255(), 255);
  const Color outside = result->bitmap().colorAt(18, 30);  // just outside it: the blur alone
  EXPECT_GT(outside.alpha255(), 30);
  EXPECT_LT(outside.alpha255(), 200);
}

// A view that only shows the blur takes it as it was made, small, and drawn over the picture's size it looks as
// the full-size result does; where the picture shows through the blur (clear parts, a mask) the result is the
// picture's own size.
TEST(ImageEffectsTest, ABlurKeptAsMadeDrawsAsTheFullSizeOne) {
  // Soft waves and a sharp bar: what a logo has, blurred by 10 pixels.
  auto logo = picture(640, 430, 2, [](int x, int y) {
    if (x >= 300 && x < 340) return Color::rgb255(20, 20, 20);
    return Color::rgb255(static_cast<int>(128 + 100 * std::sin(x / 40.0)),
                         static_cast<int>(128 + 100 * std::cos(y / 30.0)), (x + y) % 256 < 128 ? 200 : 60);
  });
  auto full = ui::applyBlur(*logo, 5, Color::withWhite(1, 0.1), 1.5);
  auto made = ui::applyBlur(*logo, 5, Color::withWhite(1, 0.1), 1.5, nullptr, ui::BlurResult::AsMade);
  ASSERT_TRUE(full);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->size(), logo->size());
  EXPECT_EQ(made->scale(), 2);
  EXPECT_LE(made->pixelWidth() * made->pixelHeight() * 8, 640 * 430) << "an eighth of the pixels or fewer";

  ui::GraphicsContext context(logo->size(), ui::Opacity::NotOpaque, 2);
  context.drawImage(*made, ui::Rect(0, 0, logo->size().width, logo->size().height));
  const ImagePtr drawn = context.makeImage();
  ASSERT_EQ(drawn->pixelWidth(), 640);
  ASSERT_EQ(drawn->pixelHeight(), 430);
  int largest = 0;
  double total = 0;
  for (int y = 0; y < 430; ++y) {
    for (int x = 0; x < 640; ++x) {
      const Color a = drawn->bitmap().colorAt(x, y);
      const Color b = full->bitmap().colorAt(x, y);
      for (int d : {a.red255() - b.red255(), a.green255() - b.green255(), a.blue255() - b.blue255(),
                    a.alpha255() - b.alpha255()}) {
        largest = std::max(largest, std::abs(d));
        total += std::abs(d);
      }
    }
  }
  EXPECT_LE(largest, 8);
  EXPECT_LE(total / (640 * 430 * 4), 0.5) << "laid where the full-size blur lies, not stretched";
  EXPECT_NEAR(made->colorAtPoint({160, 100}).red255(), full->colorAtPoint({160, 100}).red255(), 12);

  auto clearCorner =
      picture(64, 40, 1, [](int x, int y) { return x < 8 && y < 8 ? Color::clearColor() : Color::redColor(); });
  auto stripes = picture(64, 40, 1, [](int x, int) { return x % 2 ? Color::whiteColor() : Color::blackColor(); });
  const auto mask = picture(64, 40, 1, [](int x, int) { return x < 32 ? Color::blackColor() : Color::clearColor(); });
  EXPECT_EQ(ui::applyBlur(*clearCorner, 5, Color::clearColor(), 1, nullptr, ui::BlurResult::AsMade)->pixelWidth(), 64);
  EXPECT_EQ(ui::applyBlur(*stripes, 5, Color::clearColor(), 1, mask, ui::BlurResult::AsMade)->pixelWidth(), 64);
}

#if defined(__SANITIZE_ADDRESS__)
thread_local bool counting = false;
thread_local size_t allocated = 0;

void countAllocation(const volatile void*, size_t size) {
  if (counting) allocated += size;
}
void ignoreFree(const volatile void*) {}
#endif

// The merchant header blurs a logo of this size on the main thread; its scratch memory (what it allocates
// beside the result it returns) stays under a megabyte.
TEST(ImageEffectsTest, BlurringALogoNeedsLittleScratchMemory) {
#if defined(__SANITIZE_ADDRESS__)
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree) != 0;
  ASSERT_TRUE(installed);
  auto logo = picture(640, 430, 1, [](int x, int y) { return Color::rgb255(x % 256, y % 256, (x + y) % 256); });
  logo->bitmap();
  allocated = 0;
  counting = true;
  auto blurred = ui::applyBlur(*logo, 5, Color::withWhite(1, 0.1), 1.5);
  counting = false;
  ASSERT_TRUE(blurred);
  const size_t result = blurred->bitmap().pixels.size() * sizeof(uint32_t);
  EXPECT_GE(allocated, result);
  EXPECT_LE(allocated - result, size_t{1} << 20);
#else
  GTEST_SKIP() << "allocations are counted through the address sanitizer's hooks";
#endif
}

}  // namespace
