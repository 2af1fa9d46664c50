// The area picker as a bottom sheet: a DYActionView whose picking area holds a bare AreaPicker's picker view.
// "完成" hands the chosen province and city names to the delegate and closes the sheet; "取消" closes it
// without telling anyone. Main thread.
#pragma once

#include <memory>
#include <string>

#include "views/AreaPicker.h"
#include "views/DYActionView.h"

class DYAreaPickerView;

class DYAreaPickerViewDelegate {
 public:
  virtual ~DYAreaPickerViewDelegate() = default;
  virtual void areaPickerView(DYAreaPickerView& sheet, const std::string& province, const std::string& city) = 0;
};

class DYAreaPickerView : public DYActionView {
 public:
  // A sheet as large as the screen.
  static std::shared_ptr<DYAreaPickerView> areaPickerView();

  explicit DYAreaPickerView(ui::Rect frame);

  const std::shared_ptr<AreaPicker>& areaPicker() const { return areaPicker_; }
  std::shared_ptr<DYAreaPickerViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<DYAreaPickerViewDelegate>& delegate) { delegate_ = delegate; }

  void saveButtonClicked() override;

 private:
  std::shared_ptr<AreaPicker> areaPicker_;
  std::weak_ptr<DYAreaPickerViewDelegate> delegate_;
};
