// The app draws with its own fonts, whatever other fonts the machine has: the setup's fonts are all there (or the
// test says which package is missing), and a font of the machine that claims characters the app's fonts draw
// otherwise, made visible to fontconfig, changes neither what the text model measures against what is drawn nor
// the picture.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <unicode/unistr.h>

#include <string>
#include <vector>

#include "platform/ui/AppFonts.h"
#include "platform/ui/DefaultTextMetrics.h"
#include "platform/ui/TextFonts.h"
#include "support/DrawnInk.h"
#include "support/TestFonts.h"
#include "support/TestProcess.h"

namespace {

using ui::Font;

class AppFontsTest : public velmo_test::ProcessTest {};

// What an image tool's fonts claim (URW's symbol fonts, Droid Sans Fallback): angle brackets, brace and bracket
// pieces, white square brackets.
const std::vector<char32_t> kClaimed = {0x2329, 0x232A, 0x23B0, 0x23B1, 0x23B6, 0x301A, 0x301B};

std::string utf8(char32_t c) {
  std::string out;
  icu::UnicodeString(static_cast<UChar32>(c)).toUTF8String(out);
  return out;
}

// A font of the machine's, made visible to the machine's fontconfig configuration (the system's rules and fonts,
// which a program without fonts of its own draws with through pango's default font map) for as long as it is
// held: a font of a family the system's rules name among the sans-serif ones, as URW's are, drawing each character
// it claims two ems wide.
class MachineFont {
 public:
  explicit MachineFont(const std::filesystem::path& folder)
      : file_(folder / "machine-font.ttf"), machine_(FcInitLoadConfigAndFonts()) {
    written_ = velmo_test::writeTrueTypeFont({"Nimbus Sans", kClaimed, 2}, file_) &&
               FcConfigAppFontAddFile(machine_, reinterpret_cast<const FcChar8*>(file_.c_str()));
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(pango_cairo_font_map_get_default()), machine_);
  }
  ~MachineFont() {
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(pango_cairo_font_map_get_default()), nullptr);
    FcConfigDestroy(machine_);
  }
  MachineFont(const MachineFont&) = delete;
  MachineFont& operator=(const MachineFont&) = delete;

  bool written() const { return written_; }

  // The width, in points, pango gives `text` in the default fonts, as a program draws that takes no fonts of its
  // own.
  static double drawnByDefault(const std::string& text, double size) {
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* description = pango_font_description_from_string("WenQuanYi Micro Hei");
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    int width = 0;
    pango_layout_get_size(layout, &width, nullptr);
    g_object_unref(layout);
    g_object_unref(context);
    return width / static_cast<double>(PANGO_SCALE);
  }

 private:
  std::filesystem::path file_;
  FcConfig* machine_;
  bool written_ = false;
};

TEST_F(AppFontsTest, EveryFontTheAppDrawsWithIsInstalled) {
  EXPECT_EQ(ui::app_fonts::missingNotice(ui::app_fonts::missing()), "");
}

// On a machine that had an image tool's fonts, 〈 was measured 0.418 em and drawn 0.333 em, ⎰ 0.317 and 0.6, and a
// bubble holding them was drawn otherwise than with those fonts hidden.
TEST_F(AppFontsTest, AFontTheMachineAlsoHasIsNeverDrawnFrom) {
  const Font font = Font::systemFont(20);
  std::string line = "价格";
  for (const char32_t c : kClaimed) line += utf8(c);
  line += "好";
  const ui::ImagePtr before = velmo_test::drawnLabel(line, font, 2);

  MachineFont machine(app.container());
  ASSERT_TRUE(machine.written());
  ASSERT_NEAR(MachineFont::drawnByDefault(utf8(0x23B0), 20), 40, 0.5)
      << "the machine's font is what fontconfig's own fonts draw ⎰ with";

  ui::DefaultTextMetrics model;
  for (const char32_t c : kClaimed) {
    SCOPED_TRACE(utf8(c));
    EXPECT_NEAR(ui::text_drawing::naturalWidth(utf8(c), font), model.advance(c, font), 0.1)
        << "drawn otherwise than the table the model measures with";
  }
  const ui::ImagePtr after = velmo_test::drawnLabel(line, font, 2);
  ASSERT_EQ(after->bitmap().width, before->bitmap().width);
  EXPECT_TRUE(after->bitmap().pixels == before->bitmap().pixels) << "the picture changed";
}

}  // namespace
