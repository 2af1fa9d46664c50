/*
 * Reads a font's vertical metrics from the current text metrics model; line height is their
 * difference.
 */
#include "platform/ui/Font.h"

#include "platform/ui/TextMetrics.h"

namespace ui {

double Font::ascender() const { return TextMetrics::current().ascender(*this); }
double Font::descender() const { return TextMetrics::current().descender(*this); }
double Font::lineHeight() const { return ascender() - descender(); }

}  // namespace ui
