// Text drawn with pango into a cairo context, as GraphicsContext draws it: the lines of a text laid out by the text
// model, each in the width the model measured it at, and the check for characters no installed font draws.
#pragma once

#include <cairo.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/text/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TextLayout.h"

namespace ui::text_drawing {

// See GraphicsContext::drawText; `cr` in points.
void drawLines(cairo_t* cr, const platform::AttributedString& text, const TextLayout& layout, const Rect& box,
               TextAlignment alignment, const Font& font, const Color& color);

// See GraphicsContext::charactersWithoutGlyph.
std::vector<std::string> charactersWithoutGlyph(std::string_view text, const Font& font);

}  // namespace ui::text_drawing
