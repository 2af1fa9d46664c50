// The documented text model that every layout uses unless a test installs another:
// - CJK ideographs, kana, Hangul, CJK symbols and punctuation (U+3000–U+303F) and full-width forms
//   (U+FF01–U+FF60, U+FFE0–U+FFE6) are one em wide, an em being the font's point size;
// - printable ASCII takes the fixed width table of a classic sans-serif (space 278/1000 em, digits 556, "W"
//   944, "i" 222, ...), the same for the bold weight;
// - "℃" and "℉" are one em, as CJK fonts draw them;
// - every character drawn as a colour picture is one em: characters from U+1F000 on (emoji), characters of emoji
//   presentation below them ("☕", "⭐", "✨"), the hands that take a skin tone ("✌", "☝"), and any emoji character
//   followed by the emoji presentation selector U+FE0F ("☀️", "❤️", the keycap "1️⃣");
// - combining marks (non-spacing and enclosing: accents, variation selectors, the keycap's U+20E3) and zero-width
//   characters take no room, as do control characters but NUL, which is drawn as "␀"; other characters 0.6 em;
// - a line is 1.2 em high: ascender 0.95 em, descender −0.25 em.
#pragma once

#include "platform/ui/TextMetrics.h"

namespace ui {

class DefaultTextMetrics final : public TextMetrics {
 public:
  double advance(char32_t character, const Font& font) const override;
  double advanceFollowedBy(char32_t character, char32_t next, const Font& font) const override;
  double ascender(const Font& font) const override;
  double descender(const Font& font) const override;
};

}  // namespace ui
