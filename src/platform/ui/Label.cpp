#include "platform/ui/Label.h"

#include "platform/ui/GraphicsContext.h"

namespace ui {

Label::Label(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

void Label::setText(std::string text) {
  text_ = std::move(text);
  attributed_.reset();
  setNeedsDisplay();
}

void Label::setAttributedText(std::optional<platform::AttributedString> text) {
  text_ = text ? text->string() : std::string();
  attributed_ = std::move(text);
  setNeedsDisplay();
}

platform::AttributedString Label::content() const {
  return attributed_ ? *attributed_ : platform::AttributedString(text_);
}

namespace {

bool truncates(LineBreakMode mode) {
  return mode == LineBreakMode::TruncateTail || mode == LineBreakMode::TruncateHead ||
         mode == LineBreakMode::TruncateMiddle;
}

}  // namespace

Size Label::sizeThatFits(Size size) const {
  // One line is measured unbounded; a text that goes on past a line break is measured as it is drawn then, its
  // first line followed by "…".
  TextStyle style{font_, lines_ == 1 ? 0 : size.width, lines_, lineBreak_, lineSpacing_};
  if (lines_ == 1 && !truncates(lineBreak_)) style.lineBreakMode = LineBreakMode::Clip;
  return layoutText(content(), style).size;
}

TextLayout Label::layoutInBounds() const {
  return layoutText(content(), TextStyle{font_, bounds().width(), lines_, lineBreak_, lineSpacing_});
}

void Label::drawRect(GraphicsContext& context, const Rect& rect) {
  TextLayout layout = layoutInBounds();
  // Lines that do not fit the height are not drawn; what remains is centred vertically.
  double height = 0;
  size_t shown = 0;
  for (const TextLine& line : layout.lines) {
    const double spacing = shown > 0 ? layout.lineSpacing : 0;
    if (shown > 0 && height + spacing + line.height > rect.height() + 0.5) break;
    height += spacing + line.height;
    ++shown;
  }
  if (shown < layout.lines.size() && truncates(lineBreak_)) {
    // The last line that fits ends with "…", as it would if the label asked for no more lines.
    layout =
        layoutText(content(), TextStyle{font_, bounds().width(), static_cast<int>(shown), lineBreak_, lineSpacing_});
  }
  layout.lines.resize(shown);
  Rect box(rect.x(), rect.y() + (rect.height() - height) / 2, rect.width(), height);
  platform::AttributedString text = content();
  if (shadowColor_) {
    context.drawText(text, layout, box.offsetBy(shadowOffset_.width, shadowOffset_.height), textAlignment(), font_,
                     *shadowColor_);
  }
  context.drawText(text, layout, box, textAlignment(), font_, textColor_);
}

}  // namespace ui
