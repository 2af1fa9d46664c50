/*
 * Checks two things. ColorChange turns hex texts into colours, with getColor reading the text pair
 * by pair and changeToRGB rewriting the caller's text and reading it as one number. DYGraphics
 * draws a filled triangle into a transparent bitmap and snapshots a view, both at scale 2. Each
 * DYGraphics call must close its own image context and leave any outer context current.
 */
#include <gtest/gtest.h>

#include "Utils/ColorChange.h"
#include "Utils/DYGraphics.h"
#include "platform/ui/GraphicsContext.h"
#include "support/TestProcess.h"

namespace {

using ui::Color;

TEST(ColorChangeTest, HexTextsWithOrWithoutHashGiveTheSameColour) {
  EXPECT_EQ(ColorChange::getColor("FE6600"), Color::rgb255(254, 102, 0));
  EXPECT_EQ(ColorChange::getColor("#FE6600"), Color::rgb255(254, 102, 0));
  EXPECT_EQ(ColorChange::getColor("#cccccc"), Color::rgb255(204, 204, 204));
  // Pairs that do not read give 0; a pair is read as far as its digits go.
  EXPECT_EQ(ColorChange::getColor("ZZ66G0"), Color::rgb255(0, 102, 0));
  // With the blue pair missing, blue is 0.
  EXPECT_EQ(ColorChange::getColor("FE66"), Color::rgb255(254, 102, 0));
  // An empty text gives green.
  EXPECT_EQ(ColorChange::getColor(""), Color::greenColor());
}

TEST(ColorChangeTest, ChangeToRgbRewritesTheCallersTextAndReadsItAsOneNumber) {
  std::string text = "#55b700";
  // The leading "#" is replaced with "0x", and 0x55b700 splits into 85, 183 and 0.
  EXPECT_EQ(ColorChange::changeToRGB(text), Color::rgb255(85, 183, 0));
  EXPECT_EQ(text, "0x55b700");
  std::string empty;
  // An empty text is left as it is and gives green.
  EXPECT_EQ(ColorChange::changeToRGB(empty), Color::greenColor());
  EXPECT_EQ(empty, "");
  std::string tail = "#333333 ";  // reading stops at the first character that is not a digit
  EXPECT_EQ(ColorChange::changeToRGB(tail), Color::rgb255(51, 51, 51));
  std::string huge = "#123456789";  // beyond 24 bits only the low ones count
  // 0x123456789 keeps its low 24 bits, 0x456789.
  EXPECT_EQ(ColorChange::changeToRGB(huge), Color::rgb255(0x45, 0x67, 0x89));
}

class DYGraphicsTest : public velmo_test::ProcessTest {};

TEST_F(DYGraphicsTest, TheTriangleIsFilledOnATransparentBitmapAtScaleTwo) {
  auto triangle = DYGraphics::getTriangleWithPoints({ui::Point{0, 0}, ui::Point{20, 0}, ui::Point{10, 10}}, {20, 10},
                                                    Color::redColor());
  ASSERT_TRUE(triangle);
  // Size 20×10 in points at scale 2 gives 40×20 pixels.
  EXPECT_EQ(triangle->scale(), 2);
  EXPECT_EQ(triangle->pixelWidth(), 40);
  EXPECT_EQ(triangle->pixelHeight(), 20);
  // The apex points down to (10,10). At y=8 the triangle covers only x from 8 to 12, so (2,8) and
  // (18,8) fall outside it.
  EXPECT_EQ(triangle->colorAtPoint({10, 3}), Color::redColor());
  EXPECT_EQ(triangle->colorAtPoint({2, 8}), Color::clearColor());
  EXPECT_EQ(triangle->colorAtPoint({18, 8}), Color::clearColor());
}

TEST_F(DYGraphicsTest, NoContextIsLeftOpenAfterDrawing) {
  // An outer context is opened first so the test can check that drawing the triangle makes it
  // current again.
  ui::beginImageContext({10, 10}, ui::Opacity::NotOpaque, 1);
  ui::GraphicsContext* outer = ui::currentContext();
  auto triangle = DYGraphics::getTriangleWithPoints({ui::Point{0, 0}, ui::Point{4, 0}, ui::Point{0, 4}}, {4, 4},
                                                    Color::blueColor());
  EXPECT_EQ(ui::currentContext(), outer);
  // Drawing now goes into the outer context, not into the triangle's bitmap.
  outer->setFillColor(Color::greenColor());
  outer->fillRect({0, 0, 10, 10});
  EXPECT_EQ(triangle->colorAtPoint({3.5, 3.5}), Color::clearColor());
  EXPECT_EQ(ui::imageFromCurrentImageContext()->colorAtPoint({1, 1}), Color::greenColor());
  ui::endImageContext();
  EXPECT_EQ(ui::currentContext(), nullptr);
  // With no outer context open, a snapshot must also leave none open.
  DYGraphics::getImageFromView(*std::make_shared<ui::View>(ui::Rect(0, 0, 5, 5)));
  EXPECT_EQ(ui::currentContext(), nullptr);
}

TEST_F(DYGraphicsTest, AViewSnapshotHasTheBoundsSizeAndItsSubviews) {
  auto view = std::make_shared<ui::View>(ui::Rect(50, 50, 30, 20));
  view->setBackgroundColor(Color::whiteColor());
  auto inner = std::make_shared<ui::View>(ui::Rect(10, 0, 10, 10));
  inner->setBackgroundColor(Color::blackColor());
  view->addSubview(inner);
  auto snapshot = DYGraphics::getImageFromView(*view);
  // The snapshot takes its size from the bounds, 30×20, not from the frame's origin at (50,50).
  // The subview covers x 10 to 20 and y 0 to 10.
  EXPECT_EQ(snapshot->size(), (ui::Size{30, 20}));
  EXPECT_EQ(snapshot->scale(), 2);
  EXPECT_EQ(snapshot->colorAtPoint({5, 5}), Color::whiteColor());
  EXPECT_EQ(snapshot->colorAtPoint({15, 5}), Color::blackColor());
  EXPECT_EQ(snapshot->colorAtPoint({15, 15}), Color::whiteColor());
}

}  // namespace
