// The widths the fonts the app ships with draw characters at, where the text model's rules for their script would
// measure them otherwise (DefaultTextMetrics): read from the fonts once by tools/textwidths and kept in
// GlyphWidths.inc, so every machine lays text out the same whatever fonts it has. Any thread.
#pragma once

#include <optional>

namespace ui::glyph_widths {

// In thousandths of an em; none where the model's rules hold.
std::optional<int> drawnWidth(char32_t character);

}  // namespace ui::glyph_widths
