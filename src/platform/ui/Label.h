// A text, plain or attributed, in one font and colour, aligned and wrapped by the text model. Its size from
// the text (sizeThatFits) comes from the model alone, so it is exact in tests. Main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/text/AttributedString.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/View.h"

namespace ui {

class Label : public View {
 public:
  explicit Label(Rect frame = {});

  const std::string& text() const { return text_; }
  // Replaces any attributed text.
  virtual void setText(std::string text);
  // The attributed text when one is set; setting one makes its characters the text.
  const std::optional<platform::AttributedString>& attributedText() const { return attributed_; }
  void setAttributedText(std::optional<platform::AttributedString> text);

  const Font& font() const { return font_; }
  void setFont(const Font& font) { font_ = font; }
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color) { textColor_ = color; }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
  // 0: as many lines as the text needs.
  int numberOfLines() const { return lines_; }
  void setNumberOfLines(int lines) { lines_ = lines; }
  LineBreakMode lineBreakMode() const { return lineBreak_; }
  void setLineBreakMode(LineBreakMode mode) { lineBreak_ = mode; }
  // Extra points between lines, in measuring and drawing alike.
  double lineSpacing() const { return lineSpacing_; }
  void setLineSpacing(double spacing) { lineSpacing_ = spacing; }
  // A shadow is drawn only when it has a colour; the offset defaults to one point up.
  const std::optional<Color>& shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> color) { shadowColor_ = color; }
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size offset) { shadowOffset_ = offset; }

  // The text's size: one line unbounded when numberOfLines is 1 (a text going on past a line break measured as it
  // is drawn, its first line and "…"), otherwise wrapped at `size.width` (no limit when it is 0 or less) and cut to
  // numberOfLines. A label lower than its lines draws those that fit, the last ending with "…" when it truncates.
  Size sizeThatFits(Size size) const override;
  // The text's lines as they are laid out in the current bounds.
  TextLayout layoutInBounds() const;
  // Where drawRect draws the text, in the label's own drawing (its origin at the frame's): the whole width, the
  // height of the lines that fit, centred; of no height when there is no text.
  Rect textRect() const;
  void drawRect(GraphicsContext& context, const Rect& rect) override;
  std::string visibleText() const override { return text_; }

 private:
  struct FittedLines {
    size_t count = 0;
    double height = 0;
  };
  static FittedLines fittedLines(const TextLayout& layout, double height);
  platform::AttributedString content() const;

  std::string text_;
  std::optional<platform::AttributedString> attributed_;
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::blackColor();
  TextAlignment alignment_ = TextAlignment::Left;
  int lines_ = 1;
  LineBreakMode lineBreak_ = LineBreakMode::TruncateTail;
  double lineSpacing_ = 0;
  std::optional<Color> shadowColor_;
  Size shadowOffset_{0, -1};
};

}  // namespace ui
