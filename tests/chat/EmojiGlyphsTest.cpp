// Every emoji of the chat's tables is drawn from a font that has it, in colour, not as an empty box.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chat/Emoji.h"
#include "chat/EmojiEmoticons.h"
#include "chat/EmotionUtils.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewRenderer.h"
#include "support/TestProcess.h"

namespace {

std::vector<std::string> tableEmoji() {
  std::vector<std::string> all = Emoji::allEmoji();
  for (const std::string& code : EmotionUtils::getEmotionCodes())
    all.push_back(EmotionUtils::convertWithText(code, true));
  for (const auto& named : EmojiEmoticons::namedEmoticons()) {
    if (auto character = Emoji::emojiWithCode(static_cast<int32_t>(named.codePoint))) all.push_back(*character);
  }
  return all;
}

TEST(EmojiGlyphsTest, EveryEmojiOfTheTablesHasAGlyph) {
  velmo_test::TestProcess app;
  const std::vector<std::string> emoji = tableEmoji();
  ASSERT_EQ(emoji.size(), 35u + 33u + 76u);
  std::string text;
  for (const std::string& character : emoji) {
    EXPECT_EQ(character.size(), 4u) << "one character of the supplementary planes: " << character;
    text += character;
  }
  // Typed in a chat rather than chosen from a table, as a person does, sequences with U+FE0F and keycaps too.
  text += "🈚🈶❤️1️⃣#️⃣*️⃣";
  for (const double size : {16.0, 17.0}) {
    EXPECT_EQ(ui::GraphicsContext::charactersWithoutGlyph(text, ui::Font::systemFont(size)), std::vector<std::string>{})
        << "drawn as empty boxes at " << size;
  }
  // The check does see a character no font has: a private-use code point of the last plane.
  EXPECT_EQ(ui::GraphicsContext::charactersWithoutGlyph("好\U0010FFFD😊", ui::Font::systemFont(16)),
            std::vector<std::string>{"\U0010FFFD"});
}

// A text with emoji, as a bubble or the input bar shows it: black letters, the emoji in their own colours.
TEST(EmojiGlyphsTest, EmojiInATextAreDrawnInColour) {
  velmo_test::TestProcess app;
  auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, 120, 30));
  label->setBackgroundColor(ui::Color::whiteColor());
  label->setTextColor(ui::Color::blackColor());
  label->setFont(ui::Font::systemFont(16));
  auto colouredPixels = [&](const std::string& text) {
    label->setText(text);
    auto picture = ui::render(*label, 2);
    const ui::Bitmap& pixels = picture->bitmap();
    int coloured = 0;
    for (int y = 0; y < pixels.height; ++y) {
      for (int x = 0; x < pixels.width; ++x) {
        const ui::Color c = pixels.colorAt(x, y);
        const double high = std::max({c.red, c.green, c.blue});
        const double low = std::min({c.red, c.green, c.blue});
        if (high - low > 0.3) ++coloured;
      }
    }
    return coloured;
  };
  EXPECT_EQ(colouredPixels("无有"), 0) << "black letters on white";
  EXPECT_GT(colouredPixels("🈚🈶"), 40);
  EXPECT_GT(colouredPixels("好😊"), 40);
}

}  // namespace
