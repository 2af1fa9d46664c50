// Wheels for a date, a time or both. Its date always lies between the earliest and the latest date when they
// are set: a date set by code, or turned to by a person, beyond them is moved to the nearer one. Code that sets
// the date sends nothing; a person's turn (see Interaction.h) sends value-changed when the date changed.
// Main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/runtime/Clock.h"
#include "platform/ui/Control.h"

namespace ui {

enum class DatePickerMode { Time, Date, DateAndTime, CountDownTimer };

class DatePicker : public Control {
 public:
  static constexpr double kDefaultHeight = 216;

  // The date starts as the Process clock's calendar time.
  explicit DatePicker(Rect frame = {});

  DatePickerMode datePickerMode() const { return mode_; }
  void setDatePickerMode(DatePickerMode mode);
  platform::WallTime date() const { return date_; }
  void setDate(platform::WallTime date, bool animated = false);
  const std::optional<platform::WallTime>& minimumDate() const { return minimum_; }
  void setMinimumDate(std::optional<platform::WallTime> date);
  const std::optional<platform::WallTime>& maximumDate() const { return maximum_; }
  void setMaximumDate(std::optional<platform::WallTime> date);

  // A person turns the wheels to `date`; false when the picker did not change (the same date, or one it could
  // not go beyond).
  bool spinToDate(platform::WallTime date);

  Size sizeThatFits(Size size) const override { return {size.width, kDefaultHeight}; }
  void drawRect(GraphicsContext& context, const Rect& rect) override;
  // The date as the wheels show it in the device's zone: "yyyy-MM-dd", "HH:mm" or both.
  std::string visibleText() const override;

 private:
  platform::WallTime clamped(platform::WallTime date) const;

  DatePickerMode mode_ = DatePickerMode::DateAndTime;
  platform::WallTime date_;
  std::optional<platform::WallTime> minimum_;
  std::optional<platform::WallTime> maximum_;
};

}  // namespace ui
