#include "platform/ui/DefaultTextMetrics.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>

#include "platform/ui/GlyphWidths.h"

namespace ui {
namespace {

// NUL is drawn as its control picture.
constexpr char32_t kNulDrawnAs = 0x2400;

// Widths of U+0020 to U+007E in thousandths of an em.
constexpr std::array<int, 95> kAsciiWidths = {
    278, 278, 355, 556, 556, 889, 667,  191, 333, 333, 389, 584, 278, 333, 278, 278,  // space to /
    556, 556, 556, 556, 556, 556, 556,  556, 556, 556,                                // 0 to 9
    278, 278, 584, 584, 584, 556, 1015,                                               // : to @
    667, 667, 722, 722, 667, 611, 778,  722, 278, 500, 667, 556, 833,                 // A to M
    722, 778, 667, 778, 722, 667, 611,  722, 667, 944, 667, 667, 611,                 // N to Z
    278, 278, 278, 469, 556, 333,                                                     // [ to `
    556, 556, 500, 556, 556, 278, 556,  556, 222, 222, 500, 222, 833,                 // a to m
    556, 556, 556, 556, 333, 500, 278,  556, 500, 722, 500, 500, 500,                 // n to z
    334, 260, 334, 584,                                                               // { to ~
};

bool isFullWidth(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) ||  // Hangul Jamo
         (c >= 0x2E80 && c <= 0x303F) ||  // CJK radicals, symbols and punctuation
         (c >= 0x3040 && c <= 0x33FF) ||  // kana, bopomofo, compatibility
         (c >= 0x3400 && c <= 0x4DBF) ||  // extension A
         (c >= 0x4E00 && c <= 0x9FFF) ||  // unified ideographs
         (c >= 0xA960 && c <= 0xA97F) ||  // Hangul Jamo extended
         (c >= 0xAC00 && c <= 0xD7AF) ||  // Hangul syllables
         (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
         (c >= 0xFE30 && c <= 0xFE4F) ||  // compatibility forms
         (c >= 0xFF01 && c <= 0xFF60) ||  // full-width forms
         (c >= 0xFFE0 && c <= 0xFFE6) ||  // full-width signs
         c == 0x2103 || c == 0x2109 ||    // degrees Celsius and Fahrenheit, one em as CJK fonts draw them
         (c >= 0x1F000) ||                // emoji and pictographs
         (c >= 0x20000 && c <= 0x3FFFD);  // supplementary ideographs
}

bool takesNoRoom(char32_t c) {
  if ((c >= 0x200B && c <= 0x200F) || c == 0xFEFF || c < 0x20 || c == 0x7F) return true;
  // Marks drawn over or around the character before them: accents, variation selectors, the keycap's square.
  const int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// Drawn as a colour picture on its own: emoji presentation, and the hands that take a skin tone (drawing gives
// them the emoji font even without a selector).
bool isEmojiPicture(char32_t c) {
  const auto code = static_cast<UChar32>(c);
  return u_hasBinaryProperty(code, UCHAR_EMOJI_PRESENTATION) || u_hasBinaryProperty(code, UCHAR_EMOJI_MODIFIER_BASE);
}

// A sequence the colour emoji font draws as one picture: a family or profession joined by ZWJ, a flag of two
// regional indicators or of tags, a hand with its skin tone, a keycap. These are the sequences Unicode recommends
// for general interchange, which the shipped emoji font draws whole, and any pair of regional indicators, which it
// draws as a flag it does not know; any other sequence is drawn piece by piece.
bool drawnAsOnePicture(std::u32string_view cluster) {
  const auto regionalIndicator = [](char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; };
  if (cluster.size() == 2 && regionalIndicator(cluster[0]) && regionalIndicator(cluster[1])) return true;
  icu::UnicodeString text;
  for (const char32_t c : cluster) text.append(static_cast<UChar32>(c));
  return u_stringHasBinaryProperty(text.getBuffer(), text.length(), UCHAR_RGI_EMOJI);
}

}  // namespace

std::optional<double> DefaultTextMetrics::ruleWidth(char32_t c) {
  if ((c >= 0x20 && c <= 0x7E) || c == 0 || takesNoRoom(c) || isEmojiPicture(c)) return std::nullopt;
  return isFullWidth(c) ? 1 : 0.6;
}

double DefaultTextMetrics::advance(char32_t c, const Font& font) const {
  double em = font.pointSize;
  if (c >= 0x20 && c <= 0x7E) return em * kAsciiWidths[c - 0x20] / 1000.0;
  if (c == 0) c = kNulDrawnAs;
  if (takesNoRoom(c)) return 0;
  if (isEmojiPicture(c)) return em;
  if (const std::optional<int> drawn = glyph_widths::drawnWidth(c)) return em * *drawn / 1000.0;
  return isFullWidth(c) ? em : em * 0.6;
}

double DefaultTextMetrics::advanceFollowedBy(char32_t c, char32_t next, const Font& font) const {
  // The emoji presentation selector makes any emoji character a colour picture ("❤️", "1️⃣").
  if (next == 0xFE0F && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI)) return font.pointSize;
  return advance(c, font);
}

double DefaultTextMetrics::clusterAdvance(std::u32string_view cluster, const Font& font) const {
  if (cluster.size() > 1 && drawnAsOnePicture(cluster)) return font.pointSize;
  return TextMetrics::clusterAdvance(cluster, font);
}

double DefaultTextMetrics::ascender(const Font& font) const { return font.pointSize * 0.95; }

double DefaultTextMetrics::descender(const Font& font) const { return font.pointSize * -0.25; }

}  // namespace ui
