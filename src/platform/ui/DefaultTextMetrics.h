// The documented text model that every layout uses unless a test installs another:
// - CJK ideographs, kana, Hangul, CJK symbols and punctuation (U+3000–U+303F) and full-width forms
//   (U+FF01–U+FF60, U+FFE0–U+FFE6) are one em wide, an em being the font's point size;
// - printable ASCII takes the fixed width table of a classic sans-serif (space 278/1000 em, digits 556, "W"
//   944, "i" 222, ...), the same for the bold weight;
// - every character drawn as a colour picture is one em: characters from U+1F000 on (emoji), characters of emoji
//   presentation below them ("☕", "⭐", "✨"), the hands that take a skin tone ("✌", "☝"), and any emoji character
//   followed by the emoji presentation selector U+FE0F ("☀️", "❤️", the keycap "1️⃣");
// - a sequence drawn as one picture is one em as a whole: a family joined by ZWJ ("👨‍👩‍👧‍👦"),
//   a flag ("🇨🇳"), a hand with its skin tone ("👍🏽"), a keycap, a flag of tags;
// - combining marks (non-spacing and enclosing: accents, variation selectors, the keycap's U+20E3) and zero-width
//   characters take no room, as do control characters but NUL, which is drawn as "␀" and measured so;
// - every other character the shipped fonts draw at another width than these rules would give (symbols, arrows,
//   dingbats, enclosed numbers "①", geometric shapes, box drawing, "⌫", "…", quotation marks, Latin letters with
//   accents, other scripts, "℃") takes the width those fonts draw it at, from the table in GlyphWidths.h, which
//   tools/textwidths makes from them; the rest are 0.6 em;
// - a line is 1.2 em high: ascender 0.95 em, descender −0.25 em.
#pragma once

#include <optional>

#include "platform/ui/TextMetrics.h"

namespace ui {

class DefaultTextMetrics final : public TextMetrics {
 public:
  double advance(char32_t character, const Font& font) const override;
  double advanceFollowedBy(char32_t character, char32_t next, const Font& font) const override;
  double clusterAdvance(std::u32string_view cluster, const Font& font) const override;
  double ascender(const Font& font) const override;
  double descender(const Font& font) const override;

  // The width, in ems, that the rules give `character` where the fonts' table has no row: one em in the CJK
  // ranges, 0.6 em elsewhere. None for the characters whose width the rules fix whatever a font draws (printable
  // ASCII, NUL, characters that take no room, colour pictures). What tools/textwidths compares the fonts with.
  static std::optional<double> ruleWidth(char32_t character);
};

}  // namespace ui
