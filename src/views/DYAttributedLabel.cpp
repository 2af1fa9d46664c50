/*
 * Keeps an optional attributed string beside the label's plain text; setting it asks for a redraw,
 * and drawRect paints the base label first, then the attributed text. visibleText prefers the
 * plain text and falls back to the attributed string's characters only when the plain text is
 * empty.
 */
#include "views/DYAttributedLabel.h"

#include "platform/ui/GraphicsContext.h"

void DYAttributedLabel::setAttributedString(std::optional<platform::AttributedString> text) {
  attributedString_ = std::move(text);
  setNeedsDisplay();
}

void DYAttributedLabel::drawRect(ui::GraphicsContext& context, const ui::Rect& rect) {
  ui::Label::drawRect(context, rect);
  if (!attributedString_) return;
  // Our contexts already run top-down, so the text needs no flip to start at the top.
  ui::TextLayout layout = ui::layoutText(*attributedString_, {font(), rect.width(), 0, ui::LineBreakMode::WordWrap});
  context.saveState();
  // Clipping inside a saved state keeps wrapped lines from drawing outside the rect, and
  // restoreState lifts the clip for later drawing.
  context.clipToRect(rect);
  context.drawText(*attributedString_, layout, rect, textAlignment(), font(), textColor());
  context.restoreState();
}

std::string DYAttributedLabel::visibleText() const {
  if (!text().empty() || !attributedString_) return text();
  return attributedString_->string();
}
