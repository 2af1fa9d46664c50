#include "platform/ui/DatePicker.h"

#include "platform/intl/DateFormatter.h"
#include "platform/ui/GraphicsContext.h"

namespace ui {

DatePicker::DatePicker(Rect frame)
    : Control(frame.size.height > 0 ? frame : Rect(frame.origin, {frame.size.width, kDefaultHeight})),
      date_(platform::currentWallTime()) {}

void DatePicker::setDatePickerMode(DatePickerMode mode) {
  mode_ = mode;
  setNeedsDisplay();
}

platform::WallTime DatePicker::clamped(platform::WallTime date) const {
  if (maximum_ && date > *maximum_) date = *maximum_;
  if (minimum_ && date < *minimum_) date = *minimum_;
  return date;
}

void DatePicker::setDate(platform::WallTime date, bool) {
  date_ = clamped(date);
  setNeedsDisplay();
}

void DatePicker::setMinimumDate(std::optional<platform::WallTime> date) {
  minimum_ = date;
  date_ = clamped(date_);
}

void DatePicker::setMaximumDate(std::optional<platform::WallTime> date) {
  maximum_ = date;
  date_ = clamped(date_);
}

bool DatePicker::spinToDate(platform::WallTime date) {
  const platform::WallTime reached = clamped(date);
  if (reached == date_) return false;
  date_ = reached;
  setNeedsDisplay();
  sendActionsForControlEvents(ControlEvents::ValueChanged);
  return true;
}

std::string DatePicker::visibleText() const {
  const char* pattern = "yyyy-MM-dd HH:mm";
  if (mode_ == DatePickerMode::Date) pattern = "yyyy-MM-dd";
  if (mode_ == DatePickerMode::Time || mode_ == DatePickerMode::CountDownTimer) pattern = "HH:mm";
  return platform::intl::DateFormatter(pattern).stringFromDate(date_);
}

void DatePicker::drawRect(GraphicsContext& context, const Rect& rect) {
  const Font font = Font::systemFont(20);
  platform::AttributedString text(visibleText());
  TextLayout layout = layoutText(text, TextStyle{font, rect.width(), 1, LineBreakMode::Clip});
  Rect box(rect.x(), rect.midY() - layout.size.height / 2, rect.width(), layout.size.height);
  context.drawText(text, layout, box, TextAlignment::Center, font, Color::blackColor());
}

}  // namespace ui
