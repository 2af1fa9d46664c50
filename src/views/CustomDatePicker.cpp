#include "views/CustomDatePicker.h"

#include "Utils/DateFormatterUtils.h"
#include "Utils/StringUtils.h"
#include "platform/intl/Utf.h"
#include "platform/runtime/Clock.h"

namespace {

// The first `count` UTF-16 units of the text, as the system counts characters.
std::string firstCharacters(const std::string& text, size_t count) {
  std::u16string units = platform::intl::toUtf16(text);
  if (units.size() <= count) return text;
  return platform::intl::toUtf8(std::u16string_view(units).substr(0, count));
}

}  // namespace

CustomDatePicker::CustomDatePicker(ui::Rect frame, const std::string& timeString)
    : View(frame), header_(PickerSheetHeader::addTo(*this)) {
  header_.cancelButton->addTarget(this, &CustomDatePicker::cancelButton, ui::ControlEvents::TouchUpInside);
  header_.saveButton->addTarget(this, &CustomDatePicker::saveButton, ui::ControlEvents::TouchUpInside);

  dateString_ = platform::intl::utf16Length(timeString) >= 10 ? timeString : kDefaultDate;

  datePicker_ =
      std::make_shared<ui::DatePicker>(ui::Rect(0, PickerSheetHeader::kHeight, 320, ui::DatePicker::kDefaultHeight));
  datePicker_->setBackgroundColor(ui::Color::clearColor());
  datePicker_->setDatePickerMode(ui::DatePickerMode::Date);
  // Nothing later than now: a birthday lies in the past.
  datePicker_->setMaximumDate(platform::currentWallTime());
  // A text that does not read as a date leaves the wheels where they start; dateString still holds it.
  if (auto date = string_utils::stringToDate(dateString_)) datePicker_->setDate(*date, true);
  datePicker_->addTarget(this, &CustomDatePicker::dateChanged, ui::ControlEvents::ValueChanged);
  addSubview(datePicker_);
}

void CustomDatePicker::dateChanged() {
  const std::string text =
      date_formatter_utils::dateFormatterWithFormat("yyyy-MM-dd").stringFromDate(datePicker_->date());
  dateString_ = firstCharacters(text, 10);
}

void CustomDatePicker::cancelButton() {
  if (auto d = delegate()) d->cancalPickerDate();
}

void CustomDatePicker::saveButton() {
  if (auto d = delegate()) d->confirmSelectionDate(dateString_);
}
