// Text fields as `velmo` draws them: the text kept off the edges of the box the field draws, and the clear button
// a screen asks for drawn while editing and emptying the field when tapped.
#include <gtest/gtest.h>

#include <string>

#include "app/ProgramFixture.h"
#include "app/ProgramPicture.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewQuery.h"

namespace {

using velmo_test::isColour;
using velmo_test::isDark;
using velmo_test::pixelsIn;

class ProgramFieldsTest : public velmo_test::ProgramFixture {
 protected:
  ProgramFieldsTest() { seenTheGuide(); }

  ui::ImagePtr picture() { return velmo_test::savedScreen(*program, home / "screen.png"); }
};

bool isClearButtonGrey(const ui::Color& c) { return isColour(c, 142, 142, 147, 4); }

// "修改昵称": the nickname stands in from the white row's edge, and the clear button the screen asks for shows at
// the row's end while the nickname is edited; a tap on it empties the field and the placeholder shows.
TEST_F(ProgramFieldsTest, TheNicknameStandsInFromItsBoxAndItsClearButtonEmptiesIt) {
  start();
  logInAsDemo();
  run("tap #me.head");
  const std::string shown = run("tap 昵称");
  EXPECT_TRUE(shows(shown, "TextFieldClearButton (292,0,28,44) #input.field.clear")) << shown;
  auto shot = picture();
  ASSERT_TRUE(shot);
  // The field's white row lies at window y 79 to 123.
  EXPECT_EQ(pixelsIn(*shot, {0, 79, 7, 44}, isDark), 0) << "no text at the row's very edge";
  EXPECT_GT(pixelsIn(*shot, {7, 79, 40, 44}, isDark), 100) << "the nickname";
  EXPECT_GT(pixelsIn(*shot, {292, 79, 28, 44}, isClearButtonGrey), 150) << "the clear button's disc";

  const std::string cleared = run("tap #input.field.clear");
  auto field = std::dynamic_pointer_cast<ui::TextField>(ui::findByAccessibilityId("input.field"));
  ASSERT_TRUE(field);
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(field->isEditing()) << "the keyboard stays for the new nickname";
  EXPECT_TRUE(shows(cleared, "\"" + field->placeholder() + "\" #input.field")) << cleared;
  EXPECT_FALSE(shows(cleared, "TextFieldClearButton")) << "nothing left to clear\n" << cleared;
  shot = picture();
  ASSERT_TRUE(shot);
  EXPECT_EQ(pixelsIn(*shot, {292, 79, 28, 44}, isClearButtonGrey), 0);
}

// "找回密码" (the new password): the placeholders stand in from the left edges of their white boxes.
TEST_F(ProgramFieldsTest, TheNewPasswordPlaceholdersStandInFromTheirBoxes) {
  start();
  const std::string shown = askForANewPassword("13800000000");
  ASSERT_TRUE(shows(shown, "\"请输入新密码\" #setPassword.password")) << shown;
  auto shot = picture();
  ASSERT_TRUE(shot);
  const auto placeholder = [](const ui::Color& c) { return c.red255() < 235 && c.blue255() < 240; };
  // The boxes: x 20 to 300, window y 94 to 136 and 146 to 188.
  for (double top : {94.0, 146.0}) {
    EXPECT_EQ(pixelsIn(*shot, {20, top, 6, 42}, placeholder), 0) << "the box's edge at " << top;
    EXPECT_GT(pixelsIn(*shot, {27, top, 100, 42}, placeholder), 100) << "the placeholder at " << top;
  }
}

}  // namespace
