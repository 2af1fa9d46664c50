// The birthday sheet: the shared picker-sheet header over a date-only picker that cannot go past the moment the
// sheet was made. The choice lives in dateString from the start: the starting text as given (10 characters or
// more), else "2000-01-01"; after any turn of the wheels, the date shown as "yyyy-MM-dd". "完成" hands
// dateString to the delegate, "取消" tells it; the sheet never removes itself, its owner does. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/DatePicker.h"
#include "platform/ui/View.h"
#include "views/PickerSheetHeader.h"

class CustomDatePickerDelegate {
 public:
  virtual ~CustomDatePickerDelegate() = default;
  virtual void confirmSelectionDate(const std::string& date) = 0;
  virtual void cancalPickerDate() = 0;
};

class CustomDatePicker : public ui::View {
 public:
  static constexpr const char* kDefaultDate = "2000-01-01";

  // Owners make it 260 points high at the bottom of their view, the screen's width, with a white background.
  CustomDatePicker(ui::Rect frame, const std::string& timeString);

  const std::shared_ptr<ui::DatePicker>& datePicker() const { return datePicker_; }
  const std::string& dateString() const { return dateString_; }
  std::shared_ptr<CustomDatePickerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<CustomDatePickerDelegate>& delegate) { delegate_ = delegate; }
  const PickerSheetHeader& header() const { return header_; }

  // The actions of the picker and the header's buttons.
  void dateChanged();
  void cancelButton();
  void saveButton();

 private:
  PickerSheetHeader header_;
  std::shared_ptr<ui::DatePicker> datePicker_;
  std::string dateString_;
  std::weak_ptr<CustomDatePickerDelegate> delegate_;
};
