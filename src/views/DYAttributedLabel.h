// A label that draws an attributed text over its own: its own text first, then the whole attributed text
// typeset from the top of its bounds, wrapping at their width. Main thread.
#pragma once

#include <optional>

#include "platform/text/AttributedString.h"
#include "platform/ui/Label.h"

class DYAttributedLabel : public ui::Label {
 public:
  using ui::Label::Label;

  const std::optional<platform::AttributedString>& attributedString() const { return attributedString_; }
  // Asks for a redraw.
  void setAttributedString(std::optional<platform::AttributedString> text);

  void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;
  std::string visibleText() const override;

 private:
  std::optional<platform::AttributedString> attributedString_;
};
