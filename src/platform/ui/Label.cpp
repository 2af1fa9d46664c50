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

Label::FittedLines Label::fittedLines(const TextLayout& layout, double height) {
  // Lines that do not fit the height are not drawn; what remains is centred vertically.
  FittedLines fitted;
  for (const TextLine& line : layout.lines) {
    const double spacing = fitted.count > 0 ? layout.lineSpacing : 0;
    if (fitted.count > 0 && fitted.height + spacing + line.height > height + 0.5) break;
    fitted.height += spacing + line.height;
    ++fitted.count;
  }
  return fitted;
}

Rect Label::textRect() const {
  const Size size = bounds().size;
  const double height = text_.empty() ? 0 : fittedLines(layoutInBounds(), size.height).height;
  return {0, (size.height - height) / 2, size.width, height};
}

void Label::drawRect(GraphicsContext& context, const Rect& rect) {
  TextLayout layout = layoutInBounds();
  const FittedLines fitted = fittedLines(layout, rect.height());
  const size_t shown = fitted.count;
  if (shown < layout.lines.size() && truncates(lineBreak_)) {
    // The last line that fits ends with "…", as it would if the label asked for no more lines.
    layout =
        layoutText(content(), TextStyle{font_, bounds().width(), static_cast<int>(shown), lineBreak_, lineSpacing_});
  }
  layout.lines.resize(shown);
  Rect box(rect.x(), rect.y() + (rect.height() - fitted.height) / 2, rect.width(), fitted.height);
  platform::AttributedString text = content();
  if (shadowColor_) {
    context.drawText(text, layout, box.offsetBy(shadowOffset_.width, shadowOffset_.height), textAlignment(), font_,
                     *shadowColor_);
  }
  context.drawText(text, layout, box, textAlignment(), font_, textColor_);
}

}  // namespace ui
