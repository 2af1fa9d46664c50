/*
 * Renders the app's small custom views and reads back their pixels and properties: button
 * backgrounds per state, rounded corners, an underline, a blurring image view with its on-disk
 * cache, a round image view and an attributed label. Each view is built in code with a fixed frame
 * and drawn through ui::render at a given scale, so expected positions are in points and colours
 * are sampled at point coordinates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/fs/FileManager.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "support/UiTest.h"
#include "views/BlurImageView.h"
#include "views/CommonButton.h"
#include "views/CustomCornerButton.h"
#include "views/DYAttributedLabel.h"
#include "views/DYButton.h"
#include "views/RoundImageView.h"
#include "views/UnderLinedButton.h"

namespace {

using ui::Color;
using ui::ControlState;
using ui::Rect;

class SmallViewsTest : public velmo_test::UiTest {};

// A picture half red, half blue (left and right), for blurring.
ui::ImagePtr halves() {
  // Twenty by ten at scale 1, so pixels with x below 10 are red and from 10 on are blue.
  ui::Bitmap b(20, 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) b.setColorAt(x, y, x < 10 ? Color::redColor() : Color::blueColor());
  }
  return std::make_shared<ui::Image>(b, 1);
}

TEST_F(SmallViewsTest, ACommonButtonPaintsItsBackgroundColourAndTurnsGreyWhenDisabled) {
  auto button = std::make_shared<CommonButton>(Rect(0, 0, 100, 44));
  button->setBackgroundColor(Color::rgb255(85, 183, 0));
  auto picture = ui::render(*button, 2);
  // The background colour becomes a state image, here 50 × 50 at the render scale of 2.
  ASSERT_TRUE(button->backgroundImageForState(ControlState::Normal));
  EXPECT_EQ(button->backgroundImageForState(ControlState::Normal)->size(), (ui::Size{50, 50}));
  EXPECT_EQ(button->backgroundImageForState(ControlState::Normal)->scale(), 2);
  EXPECT_EQ(picture->colorAtPoint({50, 22}), Color::rgb255(85, 183, 0));
  button->setHighlighted(true);
  // Highlighting darkens the fill: green 183 × 0.8 = 146.4, hence 146 within one.
  Color pressed = ui::render(*button, 1)->colorAtPoint({50, 22});
  EXPECT_NEAR(pressed.green255(), 146, 1);  // black at 0.2 over the green
  button->setHighlighted(false);

  button->setEnabled(false);
  EXPECT_EQ(button->backgroundColor(), Color::rgb255(204, 204, 204));
  button->setEnabled(true);
  // Re-enabling does not bring back the green; the grey stays as the background colour and is what
  // gets drawn.
  EXPECT_EQ(button->backgroundColor(), Color::rgb255(204, 204, 204));  // kept until its owner sets one
  EXPECT_EQ(ui::render(*button, 1)->colorAtPoint({50, 22}), Color::rgb255(204, 204, 204));
}

TEST_F(SmallViewsTest, ACornerButtonRoundsToHalfItsHeightUnlessGivenARadius) {
  auto button = std::make_shared<CustomCornerButton>(Rect(0, 0, 120, 44));
  button->setBackgroundColor(Color::redColor());
  auto picture = ui::render(*button, 2);
  // The default is half the height, 44 / 2 = 22; clipping to bounds is what makes the corner
  // sample transparent.
  EXPECT_EQ(button->cornerRadius(), 22);
  EXPECT_TRUE(button->clipsToBounds());
  EXPECT_EQ(picture->colorAtPoint({1, 1}).alpha, 0);  // rounded in that same picture
  EXPECT_EQ(picture->colorAtPoint({60, 22}), Color::redColor());
  button->setBtnRadius(5);
  // The new radius is applied when the button next lays out, hence the render before reading it.
  ui::render(*button, 1);
  EXPECT_EQ(button->cornerRadius(), 5);
}

TEST_F(SmallViewsTest, AnUnderlinedButtonDrawsAHalfPointLineUnderItsTitle) {
  auto button = std::make_shared<UnderLinedButton>(Rect(0, 0, 120, 40));
  button->setBackgroundColor(Color::whiteColor());
  button->setTitle("忘记密码", ControlState::Normal);
  button->setTitleColor(Color::blueColor(), ControlState::Normal);
  auto picture = ui::render(*button, 2);
  // The white set above does not stick; the button is left clear and draws only its title and
  // line.
  EXPECT_EQ(button->backgroundColor(), Color::clearColor());
  // A 60 × 18 title centred in 120 × 40: top 11, so the line is at 11 + 18 − 3.75 − 1 + 2 = 26.25.
  EXPECT_EQ(button->titleLabel()->frame(), Rect(30, 11, 60, 18));
  EXPECT_DOUBLE_EQ(button->underlineY(), 26.25);
  Color line = picture->colorAtPoint({60, 26.25});
  EXPECT_EQ(line.blue255(), 255);
  EXPECT_GT(line.alpha, 0.9);
  // x 20 is left of the title's span from 30 to 90.
  EXPECT_EQ(picture->colorAtPoint({20, 26.25}).alpha, 0);  // not beyond the title's edges
}

TEST_F(SmallViewsTest, ADYButtonKeepsABackgroundColourPerState) {
  auto button = std::make_shared<DYButton>(Rect(0, 0, 40, 40));
  button->setBackgroundColor(Color::redColor(), ControlState::Normal);
  button->setBackgroundColor(Color::blueColor(), ControlState::Highlighted);
  auto normal = button->backgroundImageForState(ControlState::Normal);
  // Each state's colour becomes a one-pixel image at scale 1, stretched over the 40 × 40 frame.
  EXPECT_EQ(normal->size(), (ui::Size{1, 1}));
  EXPECT_EQ(normal->scale(), 1);
  EXPECT_EQ(ui::render(*button, 1)->colorAtPoint({20, 20}), Color::redColor());
  button->setHighlighted(true);
  EXPECT_EQ(ui::render(*button, 1)->colorAtPoint({20, 20}), Color::blueColor());
  button->setBackgroundColor(Color::greenColor());  // the view's own background colour is still there
  EXPECT_EQ(button->backgroundColor(), Color::greenColor());
}

TEST_F(SmallViewsTest, ABlurImageViewShowsABlurredCopyAndIgnoresANullImage) {
  auto view = std::make_shared<BlurImageView>(Rect(0, 0, 20, 10));
  // These defaults are what the last block turns off to get an unblurred copy.
  EXPECT_EQ(view->blurRadius(), 5);
  EXPECT_EQ(view->tintColor(), Color::withWhite(1, 0.1));
  EXPECT_EQ(view->deltaFactor(), 1.5f);
  EXPECT_EQ(view->maskImage(), nullptr);
  view->setImage(halves());
  auto shown = view->image();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->size(), (ui::Size{20, 10}));
  // At the border the two halves run into each other; far from it each keeps its hue under the white tint.
  Color border = shown->colorAtPoint({10, 5});
  EXPECT_GT(border.red255(), 60);
  EXPECT_GT(border.blue255(), 60);
  Color left = shown->colorAtPoint({0, 5});
  EXPECT_GT(left.red255(), left.blue255() + 60);
  // A null image is ignored and the blurred picture stays shown.
  view->setImage(nullptr);
  EXPECT_EQ(view->image(), shown);

  view->setBlurRadius(0);
  view->setDeltaFactor(1);
  view->setTintColor(Color::clearColor());
  view->setImage(halves());
  // With radius 0, delta 1 and a clear tint the output equals the input, so x 9 stays pure red.
  EXPECT_EQ(view->image()->colorAtPoint({9, 5}), Color::redColor());  // nothing left to blur or tint
}

// The blur of a bundle picture is made once and kept in Caches: the next launch shows the same pixels without
// making it again, and a kept file that is damaged, or a blur with other settings, is made anew.
TEST_F(SmallViewsTest, ABundlePicturesBlurIsKeptInCachesForTheNextLaunch) {
  const auto kept = [] {
    std::vector<std::filesystem::path> files;
    // With the error_code form, a cache folder that does not exist yet gives an empty list instead
    // of throwing.
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(platform::fs::cachesDirectory() / "BlurredImages", ec)) {
      files.push_back(entry.path());
    }
    return files;
  };
  const auto shown = [](Color tint) {
    auto view = std::make_shared<BlurImageView>(Rect(0, 0, 320, 215));
    view->setTintColor(tint);
    view->setImage(ui::Image::named("icon_busine_bg"));
    return view->image();
  };
  // Size and raw pixels are compared together, so a copy of another size also fails.
  const auto pixelsOf = [](const ui::ImagePtr& image) { return std::make_pair(image->size(), image->bitmap().pixels); };

  // The red tint comes first, so one kept file belongs to other settings than the blur checked
  // below.
  shown(Color::redColor());  // another blur of the same picture, kept apart
  // Only pictures loaded by name through ui::Image::named are kept; the in-memory halves leave no
  // file.
  std::make_shared<BlurImageView>(Rect(0, 0, 20, 10))->setImage(halves());  // not a bundle picture: not kept
  ASSERT_EQ(kept().size(), 1u);
  const auto made = shown(Color::withWhite(1, 0.1));
  ASSERT_TRUE(made);
  ASSERT_EQ(kept().size(), 2u);

  app.relaunch();
  const auto again = shown(Color::withWhite(1, 0.1));
  ASSERT_TRUE(again);
  // After the relaunch the pixels match exactly and no file is added, so the kept file was read
  // back.
  EXPECT_EQ(pixelsOf(again), pixelsOf(made));
  EXPECT_EQ(kept().size(), 2u);

  // Cutting every file to 20 bytes damages both; the view has to notice, blur again and rewrite
  // only the blur it needs, leaving the red-tinted file at 20 bytes.
  for (const auto& file : kept()) std::filesystem::resize_file(file, 20);
  app.relaunch();
  const auto remade = shown(Color::withWhite(1, 0.1));
  ASSERT_TRUE(remade);
  EXPECT_EQ(pixelsOf(remade), pixelsOf(made));
  const auto files = kept();
  const auto whole =
      std::count_if(files.begin(), files.end(), [](const auto& file) { return std::filesystem::file_size(file) > 20; });
  EXPECT_EQ(whole, 1) << "only the blur shown was made again";
}

TEST_F(SmallViewsTest, ARoundImageViewIsACircleOfItsFramesWidth) {
  RoundImageView view(Rect(0, 0, 60, 60));
  // Half the 60-point width.
  EXPECT_EQ(view.cornerRadius(), 30);
  EXPECT_TRUE(view.clipsToBounds());
}

TEST_F(SmallViewsTest, AnAttributedLabelDrawsItsAttributedTextOverItsOwn) {
  auto label = std::make_shared<DYAttributedLabel>(Rect(0, 0, 100, 40));
  platform::AttributedString text("标记");
  text.addAttributes({std::nullopt, platform::AttributedString::Color::rgb(255, 0, 0)}, 0, text.length());
  label->setAttributedString(text);
  EXPECT_EQ(label->visibleText(), "标记");
  auto picture = ui::render(*label, 2);
  int red = 0;
  // Samples the top-left 34 × 21 points at half-point steps, 68 × 42 samples, and counts the
  // opaque, strongly red ones.
  for (double y = 0; y < 21; y += 0.5) {
    for (double x = 0; x < 34; x += 0.5) {
      Color c = picture->colorAtPoint({x, y});
      if (c.alpha > 0.5 && c.red > 0.8 && c.green < 0.3) ++red;
    }
  }
  EXPECT_GT(red, 40);  // the red glyphs start at the top
  // The bottom-right sample stays transparent, so nothing is painted beyond the text there.
  EXPECT_EQ(picture->colorAtPoint({80, 30}).alpha, 0);
}

}  // namespace
