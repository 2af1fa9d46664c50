// The fonts text is drawn in and the widths pango draws it at: the CJK font first, stand-ins for the characters it
// draws blank, the colour emoji font for pictures, made one em, all of the app's own font configuration
// (AppFonts.h). TextDrawing draws lines with them; the text model's
// table of drawn widths (GlyphWidths) is made from naturalWidth by tools/textwidths. On the thread that draws;
// pango objects returned are the caller's.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Font.h"

namespace ui::text_drawing {

// This thread's pango font map over the app's font configuration; kept until the thread ends.
PangoFontMap* fontMap();

// A pango layout for `cr` in the CJK font at `font`'s size and weight, unhinted so widths scale with the size.
PangoLayout* textLayout(cairo_t* cr, const Font& font);

// Gives the characters of `shown` that the CJK font draws blank to the stand-in families.
void addStandIns(std::string_view shown, PangoAttrList* attributes);

// The scale that makes the widest picture of a run from a colour font one em, as the text model measures an emoji
// (the colour font's pictures are about 1.25 em); 1 for other runs.
double colourRunScale(const PangoLayoutRun* run);

// Whether `font` is the CJK font itself, not a stand-in or another script's font.
bool isTextFont(PangoFont* font);

// The width pango gives `text` on one line in the fonts drawing takes, each colour picture one em, in points,
// before its characters are placed in the rooms the text model measured; less than 0 when a character of it has no
// font.
double naturalWidth(std::string_view text, const Font& font);

// See GraphicsContext::charactersWithoutGlyph.
std::vector<std::string> charactersWithoutGlyph(std::string_view text, const Font& font);

}  // namespace ui::text_drawing
