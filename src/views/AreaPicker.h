// The province and city picker over the bundle's "area.plist": column 0 the provinces by "state", column 1 the
// chosen province's cities by "city" (each city's "areas", its districts, are carried but not shown). The choice
// starts at the first province and its first city; choosing a province moves the city column back to its first
// row, and every choice tells the delegate. It is the data source and delegate of its own picker view. A
// missing or damaged resource gives empty columns and empty names. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/plist/PlistValue.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/View.h"
#include "views/PickerSheetHeader.h"

class AreaPicker;

class AreaPickerDelegate {
 public:
  virtual ~AreaPickerDelegate() = default;
  virtual void areaPickerDidChangedStatus(AreaPicker& picker) = 0;
};

// A delegate that answers "完成" of the sheet form.
class AreaPickerSavePickerData {
 public:
  virtual ~AreaPickerSavePickerData() = default;
  virtual void savePickerData(AreaPicker& picker) = 0;
};

// A delegate that answers "取消" of the sheet form.
class AreaPickerCancel {
 public:
  virtual ~AreaPickerCancel() = default;
  virtual void cancel() = 0;
};

class AreaPicker : public ui::View, public ui::PickerViewDataSource, public ui::PickerViewDelegate {
 public:
  struct Private {
    explicit Private() = default;
  };

  // The bare picker: a 320 × 200 picker view at (0, 0) that the owner places where it wants; this view itself
  // stays empty.
  static std::shared_ptr<AreaPicker> areaPicker();
  // The sheet form: the header over a picker view at y 44, the screen's width and 260 high. `frame` is not
  // used; type 0 places the sheet at the bottom of the screen, 304 high, other types leave it without a frame.
  static std::shared_ptr<AreaPicker> areaPicker(ui::Rect frame, int32_t type);

  explicit AreaPicker(Private);

  const std::vector<platform::PlistValue>& provinces() const { return provinces_; }
  const std::vector<platform::PlistValue>& cities() const { return cities_; }
  const std::shared_ptr<ui::PickerView>& areaPickerView() const { return areaPickerView_; }
  const std::string& provinceName() const { return provinceName_; }
  const std::string& cityName() const { return cityName_; }
  std::shared_ptr<AreaPickerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<AreaPickerDelegate>& delegate) { delegate_ = delegate; }
  // The sheet form's header; none for the bare picker.
  const std::optional<PickerSheetHeader>& header() const { return header_; }

  // The sheet form's buttons.
  void cancelButton();
  void saveButton();

  // The picker view's data source and delegate.
  long numberOfComponentsInPickerView(ui::PickerView& pickerView) override;
  long numberOfRowsInComponent(ui::PickerView& pickerView, long component) override;
  std::optional<std::string> titleForRow(ui::PickerView& pickerView, long row, long component) override;
  void didSelectRow(ui::PickerView& pickerView, long row, long component) override;

 private:
  void loadAreas();
  void attach(std::shared_ptr<ui::PickerView> pickerView);

  std::vector<platform::PlistValue> provinces_;
  std::vector<platform::PlistValue> cities_;
  std::shared_ptr<ui::PickerView> areaPickerView_;
  std::string provinceName_;
  std::string cityName_;
  std::optional<PickerSheetHeader> header_;
  std::weak_ptr<AreaPickerDelegate> delegate_;
};
