// Writes src/platform/ui/GlyphWidths.inc: the width, in thousandths of an em, that the fonts drawing uses give
// each character whose width the text model's rules would put otherwise (DefaultTextMetrics::ruleWidth), as
// spans of neighbouring characters of one width.
//
// Widths are measured by the drawing's own code (text_drawing::naturalWidth: the CJK font, its stand-ins for the
// characters it draws blank, the other fonts of the app's own, colour pictures made one em), so the table holds what
// is drawn, and nothing else the machine has enters it (AppFonts.h).
// Measured are the characters of no script (symbols, punctuation, digits and spaces: arrows, dingbats, geometric
// shapes, box drawing, technical signs such as "⌫", enclosed numbers such as "①", CJK symbols, currency signs) and
// those of the scripts the CJK font writes (Latin, Greek, Cyrillic, kana, Hangul, bopomofo, Han), in the basic
// plane and the symbol and pictograph blocks from U+1F000 to U+1FBFF. Letters of other scripts keep the rules'
// width: their fonts shape them together, and drawing places their runs whole. So do characters none of the app's
// fonts draws, private-use characters and those whose width the rules fix (printable ASCII, marks and other
// characters that take no room, colour pictures). The program also checks that every emoji sequence the model
// measures as one picture is drawn as one, and writes nothing if one is not.

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/usetiter.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/ui/DefaultTextMetrics.h"
#include "platform/ui/TextFonts.h"

namespace {

// Drawn at a thousand points, a width in points is one in thousandths of an em.
constexpr double kSize = 1000;

struct Span {
  char32_t first;
  char32_t last;
  long width;
};

bool measurable(UChar32 c) {
  if (c >= 0x10000 && (c < 0x1F000 || c > 0x1FBFF)) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;  // surrogates
  if (u_hasBinaryProperty(c, UCHAR_NONCHARACTER_CODE_POINT)) return false;
  const int8_t type = u_charType(c);
  // Private-use characters are whatever a font makes of them; line and paragraph separators end pango's line.
  if (type == U_UNASSIGNED || type == U_PRIVATE_USE_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR) {
    return false;
  }
  UErrorCode status = U_ZERO_ERROR;
  switch (uscript_getScript(c, &status)) {
    case USCRIPT_COMMON:
    case USCRIPT_LATIN:
    case USCRIPT_GREEK:
    case USCRIPT_CYRILLIC:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL:
    case USCRIPT_BOPOMOFO:
    case USCRIPT_HAN:
      return U_SUCCESS(status);
    default:
      return false;
  }
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_glyph_widths src/platform/ui/GlyphWidths.inc\n";
    return 2;
  }
  const ui::Font font = ui::Font::systemFont(kSize);

  // Sequences the model measures one em: every one must be drawn as one picture.
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeSet sequences(u"[:RGI_Emoji:]", status);
  if (U_FAILURE(status)) {
    std::cerr << "this ICU knows no emoji sequences (ICU 70 or later is needed)\n";
    return 1;
  }
  int sequencesChecked = 0;
  std::vector<std::string> notOnePicture;
  for (icu::UnicodeSetIterator it(sequences); it.next();) {
    if (!it.isString() || it.getString().countChar32() < 2) continue;
    ++sequencesChecked;
    const std::string sequence = utf8(it.getString());
    if (std::abs(ui::text_drawing::naturalWidth(sequence, font) - kSize) > 1) notOnePicture.push_back(sequence);
  }
  if (!notOnePicture.empty()) {
    std::cerr << notOnePicture.size() << " of " << sequencesChecked
              << " emoji sequences are not drawn as one picture by the app's fonts, such as " << notOnePicture.front()
              << "; nothing written\n";
    return 1;
  }

  std::vector<Span> spans;
  int measured = 0;
  for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
    if (!measurable(c)) continue;
    const std::optional<double> rule = ui::DefaultTextMetrics::ruleWidth(static_cast<char32_t>(c));
    if (!rule) continue;
    const double drawn = ui::text_drawing::naturalWidth(utf8(icu::UnicodeString(c)), font);
    if (drawn < 0) continue;  // no font has it
    ++measured;
    const long width = std::lround(drawn);
    if (width == std::lround(*rule * kSize)) continue;
    if (!spans.empty() && spans.back().last + 1 == static_cast<char32_t>(c) && spans.back().width == width) {
      spans.back().last = static_cast<char32_t>(c);
    } else {
      spans.push_back({static_cast<char32_t>(c), static_cast<char32_t>(c), width});
    }
  }

  std::ofstream out(argv[1], std::ios::trunc);
  out << "// Written by tools/textwidths/make_glyph_widths.cpp from the app's fonts; do not edit. Each entry: the\n"
         "// first and last character of a span and the width the fonts draw each at, in thousandths of an em.\n";
  constexpr size_t kPerRow = 4;
  char entry[64];
  for (size_t i = 0; i < spans.size(); ++i) {
    std::snprintf(entry, sizeof entry, "{0x%04X, 0x%04X, %ld},", static_cast<unsigned>(spans[i].first),
                  static_cast<unsigned>(spans[i].last), spans[i].width);
    out << entry << ((i + 1) % kPerRow == 0 || i + 1 == spans.size() ? "\n" : " ");
  }
  if (!out) {
    std::cerr << argv[1] << ": cannot write\n";
    return 1;
  }
  std::cerr << measured << " characters measured, " << spans.size() << " spans written; " << sequencesChecked
            << " emoji sequences drawn as one picture\n";
  return 0;
}
