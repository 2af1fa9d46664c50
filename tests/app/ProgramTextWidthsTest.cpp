// Text measured as it is drawn, in the pictures `velmo` saves: a chat bubble holding a ZWJ family, flags and a
// skin-toned hand is as wide as what it draws, and a row of flags stays on one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ProgramFixture.h"
#include "ProgramPicture.h"
#include "platform/text/AttributedString.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/ViewQuery.h"
#include "support/DrawnInk.h"

namespace {

class ProgramTextWidthsTest : public velmo_test::ProgramFixture {
 protected:
  ProgramTextWidthsTest() { seenTheGuide(); }
};

TEST_F(ProgramTextWidthsTest, ABubbleWithPicturesOfSeveralCharactersIsAsWideAsWhatItDraws) {
  start();
  run("chatkit");
  struct Case {
    const char* name;
    std::string text;
  };
  // Before, the family was measured four ems and each flag or toned hand two: the first bubble was twice as wide as
  // its text, and the row of flags took two lines with half of each empty.
  const Case cases[] = {
      {"a family, a flag and a toned hand", "全家👨‍👩‍👧‍👦🇨🇳👍🏽"},
      {"a row of flags", "🇨🇳🇯🇵🇰🇷🇺🇸🇬🇧🇫🇷🇩🇪🇮🇹"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run("type #inputBar.text " + c.text);
    ASSERT_TRUE(shows(run("return #inputBar.text"), "sent text: ")) << out.str();
    const auto label = std::dynamic_pointer_cast<ui::Label>(ui::findByText(c.text));
    ASSERT_TRUE(label) << program->screen();
    const ui::Rect text = label->convertRect(label->bounds(), nullptr);
    const auto picture = velmo_test::savedScreen(*program, home / "bubble@2x.png");
    ASSERT_TRUE(picture);
    // The bubble's own colour, in its margin right of the text; ink is whatever differs from it.
    const ui::Color bubble = picture->colorAtPoint({text.maxX() + 3, text.midY()});
    const auto ink = velmo_test::inkBounds(*picture, text, [&](const ui::Color& p) {
      return std::max({std::abs(p.red - bubble.red), std::abs(p.green - bubble.green),
                       std::abs(p.blue - bubble.blue)}) > 0.2;
    });
    ASSERT_TRUE(ink);
    const ui::Font font = label->font();
    const double measured = ui::layoutText(platform::AttributedString(c.text), {font, 0, 1}).size.width;
    EXPECT_LE(text.height(), font.lineHeight() + 1) << "one line";
    EXPECT_NEAR(ink->maxX() - text.x(), measured, font.pointSize / 4)
        << "measured " << measured << " points wide in a label of " << text.width() << ", drawn "
        << ink->maxX() - text.x();
    EXPECT_GE(ink->width(), 0.8 * text.width()) << "the bubble half empty";
  }
}

}  // namespace
