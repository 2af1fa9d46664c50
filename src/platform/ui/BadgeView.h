// A short text on a rounded badge: the badge is as wide as the text plus its padding and as high as the view,
// centred in the view, so a row-wide badge view shows a small pill in its middle. Nothing shows without a text.
// Main thread.
#pragma once

#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace ui {

class BadgeView : public View {
 public:
  // Room left and right of the text inside the badge.
  static constexpr double kHorizontalPadding = 6;

  explicit BadgeView(Rect frame = {});

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const Color& badgeColor() const { return badgeColor_; }
  void setBadgeColor(const Color& color) { badgeColor_ = color; }
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color) { textColor_ = color; }
  const Font& font() const { return font_; }
  void setFont(const Font& font) { font_ = font; }

  // Where the badge is drawn, in the view's coordinates; empty without a text.
  Rect badgeRect() const;

  void drawRect(GraphicsContext& context, const Rect& rect) override;
  std::string visibleText() const override { return text_; }

 private:
  std::string text_;
  Color badgeColor_ = Color::redColor();
  Color textColor_ = Color::whiteColor();
  Font font_ = Font::systemFont(13);
};

}  // namespace ui
