// Text drawn with pango into a cairo context, as GraphicsContext draws it: the lines of a text laid out by the text
// model, each character in the room the model measured for it, and the check for characters none of the app's fonts
// draws.
#pragma once

#include <cairo.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/text/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TextFonts.h"
#include "platform/ui/TextLayout.h"

namespace ui::text_drawing {

// See GraphicsContext::drawText; `cr` in points.
void drawLines(cairo_t* cr, const platform::AttributedString& text, const TextLayout& layout, const Rect& box,
               TextAlignment alignment, const Font& font, const Color& color);

}  // namespace ui::text_drawing
