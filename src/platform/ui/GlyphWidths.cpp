#include "platform/ui/GlyphWidths.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace ui::glyph_widths {
namespace {

// Characters from `first` to `last` are all drawn `width` thousandths of an em wide.
struct DrawnWidthSpan {
  char32_t first;
  char32_t last;
  uint16_t width;
};

constexpr DrawnWidthSpan kDrawnWidthSpans[] = {
#include "platform/ui/GlyphWidths.inc"
};

}  // namespace

std::optional<int> drawnWidth(char32_t character) {
  const auto* span = std::upper_bound(std::begin(kDrawnWidthSpans), std::end(kDrawnWidthSpans), character,
                                      [](char32_t c, const DrawnWidthSpan& s) { return c < s.first; });
  if (span == std::begin(kDrawnWidthSpans)) return std::nullopt;
  --span;
  if (character > span->last) return std::nullopt;
  return span->width;
}

}  // namespace ui::glyph_widths
