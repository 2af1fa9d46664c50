/*
 * Renders view trees and drawing contexts into images and checks colours sampled from them.
 * Backgrounds, borders, rounded clipping, images, hidden views and text must survive a PNG round
 * trip. A web view must lay its page out as wrapped text with its links in a blue link colour. The
 * later tests cover group alpha, nested image contexts and cap-inset images. Colours are read back
 * with colorAtPoint in points, and darkPixels and linkPixels count samples taken at half-point
 * steps.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/WebView.h"
#include "support/TestProcess.h"

namespace {

using ui::Color;
using ui::Rect;

class RenderTest : public velmo_test::ProcessTest {};

// Counts samples that are mostly opaque and below 0.4 in every channel, so black text is counted.
// These samples never overlap linkPixels, which needs blue above 0.6.
int darkPixels(const ui::Image& image, const Rect& r) {
  int count = 0;
  for (double y = r.minY(); y < r.maxY(); y += 0.5) {
    for (double x = r.minX(); x < r.maxX(); x += 0.5) {
      Color c = image.colorAtPoint({x, y});
      if (c.alpha > 0.5 && c.red < 0.4 && c.green < 0.4 && c.blue < 0.4) ++count;
    }
  }
  return count;
}

TEST_F(RenderTest, ASnapshotSavedAsPngShowsBackgroundsBordersCornersImagesAndText) {
  // At scale 2 this 100 × 60 point root renders to 200 × 120 pixels.
  auto root = std::make_shared<ui::View>(Rect(0, 0, 100, 60));
  root->setBackgroundColor(Color::whiteColor());
  auto circle = std::make_shared<ui::View>(Rect(10, 10, 40, 40));
  circle->setBackgroundColor(Color::redColor());
  // A radius of half the 40-point side makes a circle centred at (30, 30).
  circle->setCornerRadius(20);
  circle->setClipsToBounds(true);
  // Spans circle-local 0 to 10, which is (10, 10) to (20, 20) in the root.
  auto inner = std::make_shared<ui::View>(Rect(-10, -10, 20, 20));  // clipped away but for the circle's part
  inner->setBackgroundColor(Color::blueColor());
  circle->addSubview(inner);
  auto boxed = std::make_shared<ui::View>(Rect(60, 10, 30, 30));
  boxed->setBackgroundColor(Color::greenColor());
  boxed->setBorderWidth(2);
  boxed->setBorderColor(Color::blueColor());
  // A 4 × 4 pixel bitmap at scale 2 is a 2 × 2 point image.
  ui::Bitmap pixels(4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) pixels.setColorAt(x, y, Color::rgb255(254, 102, 0));
  }
  auto image = std::make_shared<ui::ImageView>(std::make_shared<ui::Image>(pixels, 2));
  image->setFrame({60, 44, 10, 10});
  // Covers the whole root in black and is added last, so it would be on top. It is hidden, so the
  // white at (5, 5) shows none of it.
  auto hidden = std::make_shared<ui::View>(Rect(0, 0, 100, 60));
  hidden->setBackgroundColor(Color::blackColor());
  hidden->setHidden(true);
  auto label = std::make_shared<ui::Label>(Rect(2, 38, 56, 20));
  label->setText("中文字");
  label->setFont(ui::Font::systemFont(16));
  root->addSubview(circle);
  root->addSubview(boxed);
  root->addSubview(image);
  root->addSubview(label);
  root->addSubview(hidden);

  auto picture = ui::render(*root, 2);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixelWidth(), 200);
  EXPECT_EQ(picture->pixelHeight(), 120);
  auto path = std::filesystem::path(app.container()) / "snapshot.png";
  // The picture is saved and read back, so every check below is on the decoded PNG and not on the
  // rendered picture.
  ASSERT_TRUE(ui::writePNG(*picture, path.string()));
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // Scale 2 again, so the points read back map to the same pixels as in the rendered picture.
  auto saved = ui::Image::withData(bytes.str(), 2);
  ASSERT_TRUE(saved);

  EXPECT_EQ(saved->colorAtPoint({5, 5}), Color::whiteColor());
  EXPECT_EQ(saved->colorAtPoint({40, 30}), Color::redColor());
  // (11, 11) is about 26.9 points from the circle's centre, past the radius of 20. (18, 18) is
  // about 17 from it, so it lies inside.
  EXPECT_EQ(saved->colorAtPoint({11, 11}), Color::whiteColor());  // outside the rounded corner
  EXPECT_EQ(saved->colorAtPoint({18, 18}), Color::blueColor());   // the clipped subview inside the circle
  EXPECT_EQ(saved->colorAtPoint({75, 25}), Color::greenColor());
  // 60.5 lies inside the 2-point border that starts at x = 60.
  EXPECT_EQ(saved->colorAtPoint({60.5, 25}), Color::blueColor());  // the border, over the background
  // (65, 49) is the centre of the image view's 10-point frame.
  EXPECT_EQ(saved->colorAtPoint({65, 49}), Color::rgb255(254, 102, 0));
  // The CJK text is drawn with real glyphs: dark strokes inside the label, none outside the text's width.
  EXPECT_GT(darkPixels(*saved, Rect(2, 38, 48, 20)), 150);
  // The label's glyphs fall left of x = 50. The strip from 53 to 58 is still inside the label but
  // must have no dark pixel.
  EXPECT_EQ(darkPixels(*saved, Rect(53, 38, 5, 20)), 0);
}

// Counts mostly opaque samples that are clearly blue: blue above 0.6, red below 0.4, and blue more
// than 0.2 above green. This rules out black text, white and grey.
int linkPixels(const ui::Image& image, const Rect& r) {
  int count = 0;
  for (double y = r.minY(); y < r.maxY(); y += 0.5) {
    for (double x = r.minX(); x < r.maxX(); x += 0.5) {
      Color c = image.colorAtPoint({x, y});
      if (c.alpha > 0.5 && c.blue > 0.6 && c.red < 0.4 && c.blue - c.green > 0.2) ++count;
    }
  }
  return count;
}

TEST_F(RenderTest, AWebViewDrawsItsPageAsFlowingTextWithItsLinksInTheLinkColour) {
  auto web = std::make_shared<ui::WebView>(Rect(0, 0, 200, 160));
  web->setBackgroundColor(Color::whiteColor());
  EXPECT_EQ(darkPixels(*ui::render(*web, 1), Rect(0, 0, 200, 160)), 0) << "no page, nothing drawn";

  web->loadHTMLString(
      "<html><head><title>商家详情</title></head><body><h1>商家详情</h1><p>咖啡买一送一，周末到店有礼。"
      "欢迎光临本店，这一段文字足够长，需要换行才能显示完全。</p><a href=\"tel:1\">电话</a></body></html>");
  // Loading finishes on the run loop, so the test runs the loop until isLoading turns false before
  // it reads the title or renders.
  ASSERT_TRUE(app.runUntil([&] { return !web->isLoading(); }));
  ASSERT_EQ(web->pageTitle(), "商家详情");
  auto picture = ui::render(*web, 1);
  // The title's line, then the text's lines below it, wrapped within the margins.
  EXPECT_GT(darkPixels(*picture, Rect(8, 8, 68, 20)), 20) << "the title";
  EXPECT_EQ(darkPixels(*picture, Rect(80, 8, 112, 20)), 0) << "the title alone on its line";
  EXPECT_GT(darkPixels(*picture, Rect(8, 36, 184, 17)), 20) << "the text's first line";
  EXPECT_GT(darkPixels(*picture, Rect(8, 53, 184, 17)), 20) << "the text wraps";
  EXPECT_EQ(darkPixels(*picture, Rect(0, 0, 8, 160)) + darkPixels(*picture, Rect(192, 0, 8, 160)), 0)
      << "within the margins";
  EXPECT_GT(linkPixels(*picture, Rect(0, 36, 200, 124)), 10) << "the link's words";
  // The title band above y = 36 holds no link colour.
  EXPECT_EQ(linkPixels(*picture, Rect(0, 0, 200, 36)), 0);

  // A page taller than the view is cut at the bottom line that fits.
  auto small = std::make_shared<ui::WebView>(Rect(0, 0, 200, 40));
  // 2000 characters are far more text than the 40-point view can show. The check is only that
  // something is drawn.
  small->loadHTMLString("<html><head><title>T</title></head><body><p>" + std::string(2000, 'x') + "</p></body></html>");
  ASSERT_TRUE(app.runUntil([&] { return !small->isLoading(); }));
  EXPECT_EQ(small->pageTitle(), "T");
  EXPECT_GT(darkPixels(*ui::render(*small, 1), Rect(0, 0, 200, 40)), 0);
}

TEST_F(RenderTest, AWebViewColoursEachLinksOwnWordsAndNotTheSameWordsElsewhere) {
  // The link's words also open the text, where they are no link.
  auto web = std::make_shared<ui::WebView>(Rect(0, 0, 200, 160));
  // The paragraph opens with 电话, the same words as the link text. Colouring by matching the words
  // alone would therefore also tint the first line.
  web->loadHTMLString(
      "<html><head><title>T</title></head><body><p>电话号码请看下面。这一段文字足够长，需要换行才能显示完全，"
      "再写一些。</p><a href=\"tel:1\">电话</a></body></html>");
  ASSERT_TRUE(app.runUntil([&] { return !web->isLoading(); }));
  auto picture = ui::render(*web, 1);
  EXPECT_GT(darkPixels(*picture, Rect(8, 36, 184, 17)), 20) << "the text's first line";
  // y = 36 to 53 is the paragraph's first line, which holds those words as plain text.
  EXPECT_EQ(linkPixels(*picture, Rect(0, 36, 200, 17)), 0) << "the same words before the link";
  EXPECT_GT(linkPixels(*picture, Rect(0, 53, 200, 107)), 10) << "the link's words";
}

// A page whose every word is a link of its own, longer than the view: every word drawn is in the link colour, down to
// the last line shown, and none in the text's black.
TEST_F(RenderTest, AWebViewFullOfLinksColoursEveryWordItDraws) {
  auto web = std::make_shared<ui::WebView>(Rect(0, 0, 200, 160));
  std::string page = "<p>";
  // 3000 one-glyph links, separated by spaces, fill one paragraph far past the view's height.
  for (int k = 0; k < 3000; ++k) page += "<a href=/" + std::to_string(k) + ">链</a> ";
  web->loadHTMLString(page + "</p>");
  ASSERT_TRUE(app.runUntil([&] { return !web->isLoading(); }));
  ASSERT_EQ(web->links().size(), 3000u);
  auto picture = ui::render(*web, 1);
  // With no title, the first line starts at y = 8. Lines are 17 points apart, so the eighth starts
  // at 8 + 7 × 17 = 127 and ends at 144. A ninth would end at 161, past the 160-point height.
  EXPECT_GT(linkPixels(*picture, Rect(0, 8, 200, 17)), 20) << "the first line";
  EXPECT_GT(linkPixels(*picture, Rect(0, 127, 200, 17)), 20) << "the last line shown";
  EXPECT_EQ(darkPixels(*picture, Rect(0, 0, 200, 160)), 0) << "no word drawn as plain text";
}

TEST_F(RenderTest, AlphaAppliesToTheWholeSubtree) {
  auto root = std::make_shared<ui::View>(Rect(0, 0, 10, 10));
  root->setBackgroundColor(Color::whiteColor());
  auto half = std::make_shared<ui::View>(Rect(0, 0, 10, 10));
  half->setAlpha(0.5);
  auto black = std::make_shared<ui::View>(Rect(0, 0, 10, 10));
  black->setBackgroundColor(Color::blackColor());
  half->addSubview(black);
  root->addSubview(half);
  // Half alpha on the parent halves its opaque black child over white: 255 × 0.5 = 127.5, within 1
  // of 128.
  Color c = ui::render(*root, 1)->colorAtPoint({5, 5});
  EXPECT_NEAR(c.red255(), 128, 1);
}

TEST_F(RenderTest, ImageContextsNestAndEndCleanly) {
  // No context is current outside a begin and end pair.
  EXPECT_EQ(ui::currentContext(), nullptr);
  ui::beginImageContext({10, 10}, ui::Opacity::NotOpaque, 1);
  ui::GraphicsContext* outer = ui::currentContext();
  ASSERT_NE(outer, nullptr);
  // A 4 × 4 point context at scale 2 is 8 pixels wide, and it becomes current in place of the
  // outer one.
  ui::beginImageContext({4, 4}, ui::Opacity::NotOpaque, 2);
  EXPECT_NE(ui::currentContext(), outer);
  EXPECT_EQ(ui::imageFromCurrentImageContext()->pixelWidth(), 8);
  ui::endImageContext();
  // Ending the inner context makes the outer one current again, as on a stack.
  EXPECT_EQ(ui::currentContext(), outer);
  outer->setFillColor(Color::redColor());
  outer->fillRect({0, 0, 10, 10});
  EXPECT_EQ(ui::imageFromCurrentImageContext()->colorAtPoint({5, 5}), Color::redColor());
  ui::endImageContext();
  EXPECT_EQ(ui::currentContext(), nullptr);
  // With no context open there is no image to take.
  EXPECT_EQ(ui::imageFromCurrentImageContext(), nullptr);
  ui::endImageContext();  // nothing open: nothing happens
}

TEST_F(RenderTest, StretchableImagesKeepTheirCaps) {
  // A 3 × 3 image: a red frame around a green centre, stretched to 30 × 30 with one-point caps.
  ui::Bitmap b(3, 3);
  // Pixel (1, 1) alone is green, and the rest is red.
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) b.setColorAt(x, y, x == 1 && y == 1 ? Color::greenColor() : Color::redColor());
  }
  auto image = std::make_shared<ui::Image>(b, 1)->resizableImageWithCapInsets({1, 1, 1, 1});
  ui::GraphicsContext context({30, 30}, ui::Opacity::NotOpaque, 1);
  context.drawImage(*image, {0, 0, 30, 30});
  auto drawn = context.makeImage();
  EXPECT_EQ(drawn->colorAtPoint({0.5, 15}), Color::redColor());
  EXPECT_EQ(drawn->colorAtPoint({15, 15}), Color::greenColor());
  // If the caps stretched with the image, x = 3 would still be red inside a 10-point cap. Green
  // there shows the cap stayed 1 point wide.
  EXPECT_EQ(drawn->colorAtPoint({3, 15}), Color::greenColor());  // the cap stays one point wide
}

TEST_F(RenderTest, AnImageDrawnSmallerThanItsCapsShrinksThemInsteadOfSpillingOut) {
  // Caps of 10 top and 30 bottom on a 1 × 41 strip: red above, blue below, green in the stretchable middle.
  ui::Bitmap b(1, 41);
  // Rows 0 to 9 are red, row 10 green and rows 11 to 40 blue: caps of 10 and 30 with a one-row
  // middle.
  for (int y = 0; y < 41; ++y)
    b.setColorAt(0, y, y < 10 ? Color::redColor() : y > 10 ? Color::blueColor() : Color::greenColor());
  auto image = std::make_shared<ui::Image>(b, 1)->resizableImageWithCapInsets({10, 0, 30, 0});
  // The NotOpaque context keeps alpha 0 wherever nothing is drawn.
  ui::GraphicsContext context({1, 40}, ui::Opacity::NotOpaque, 1);
  // The caps ask for 40 points but only 20 are given, so both shrink by half. The top cap takes 5
  // points from y = 20 to 25, the bottom cap 15 points from 25 to 40, and the middle gets no room.
  context.drawImage(*image, {0, 20, 1, 20});
  auto drawn = context.makeImage();
  EXPECT_EQ(drawn->colorAtPoint({0.5, 10}).alpha, 0) << "nothing above the rectangle";
  EXPECT_EQ(drawn->colorAtPoint({0.5, 22}), Color::redColor());   // the top cap, 5 of its 10 points
  EXPECT_EQ(drawn->colorAtPoint({0.5, 30}), Color::blueColor());  // the bottom cap, 15 of its 30
}

}  // namespace
