/*
 * Loads provinces and their cities from the bundle's property list and serves them as the picker's
 * two columns, tracking the chosen names. Both factories make the picker through the Private token
 * and then attach a picker view, which makes this object its data source and delegate. The sheet
 * form also adds the header and wires its buttons to the delegate's optional interfaces. Lookups
 * go through bounds-checked helpers, so an out-of-range row gives empty text or no cities.
 */
#include "views/AreaPicker.h"

#include "platform/bundle/Bundle.h"
#include "platform/ui/Screen.h"

namespace {

const char* const kResource = "area";

// The text under `key` of the entry at `index`; empty when there is none.
std::string textAt(const std::vector<platform::PlistValue>& list, long index, const char* key) {
  // Negative indexes and those past the end, such as index 3 of a 3-entry list, give empty text.
  if (index < 0 || index >= static_cast<long>(list.size())) return {};
  return list[static_cast<size_t>(index)].stringForKey(key).value_or(std::string());
}

std::vector<platform::PlistValue> citiesAt(const std::vector<platform::PlistValue>& provinces, long index) {
  if (index < 0 || index >= static_cast<long>(provinces.size())) return {};
  const platform::PlistValue* cities = provinces[static_cast<size_t>(index)].find("cities");
  // A province without "cities" gives an empty city column.
  return cities ? cities->items() : std::vector<platform::PlistValue>();
}

}  // namespace

AreaPicker::AreaPicker(Private) { loadAreas(); }

std::shared_ptr<AreaPicker> AreaPicker::areaPicker() {
  // attach needs shared_from_this, which only works once make_shared has built the picker, so
  // attaching is done here rather than in the constructor.
  auto picker = std::make_shared<AreaPicker>(Private());
  picker->attach(std::make_shared<ui::PickerView>(ui::Rect(0, 0, 320, 200)));
  return picker;
}

std::shared_ptr<AreaPicker> AreaPicker::areaPicker(ui::Rect, int32_t type) {
  auto picker = std::make_shared<AreaPicker>(Private());
  const ui::Rect screen = ui::Screen::mainBounds();
  // On a 568-high screen the sheet's y is 568 − 304 = 264.
  if (type == 0) picker->setFrame({0, screen.height() - 304, screen.width(), 304});
  auto pickerView = std::make_shared<ui::PickerView>(ui::Rect(0, PickerSheetHeader::kHeight, screen.width(), 260));
  picker->attach(pickerView);
  picker->addSubview(pickerView);
  picker->header_ = PickerSheetHeader::addTo(*picker);
  picker->header_->cancelButton->addTarget(picker, &AreaPicker::cancelButton, ui::ControlEvents::TouchUpInside);
  picker->header_->saveButton->addTarget(picker, &AreaPicker::saveButton, ui::ControlEvents::TouchUpInside);
  return picker;
}

void AreaPicker::loadAreas() {
  auto list = platform::Bundle::main().propertyListResource(kResource);
  // A missing or non-array resource leaves provinces_ empty, and every name below then comes out
  // empty.
  if (list && list->isArray()) provinces_ = list->items();
  cities_ = citiesAt(provinces_, 0);
  provinceName_ = textAt(provinces_, 0, "state");
  cityName_ = textAt(cities_, 0, "city");
}

void AreaPicker::attach(std::shared_ptr<ui::PickerView> pickerView) {
  auto self = std::static_pointer_cast<AreaPicker>(shared_from_this());
  pickerView->setDataSource(self);
  pickerView->setDelegate(self);
  areaPickerView_ = std::move(pickerView);
}

void AreaPicker::cancelButton() {
  // Only a delegate that also implements AreaPickerCancel is told; a released delegate gets
  // nothing.
  if (auto answers = std::dynamic_pointer_cast<AreaPickerCancel>(delegate())) answers->cancel();
}

void AreaPicker::saveButton() {
  if (auto answers = std::dynamic_pointer_cast<AreaPickerSavePickerData>(delegate())) answers->savePickerData(*this);
}

long AreaPicker::numberOfComponentsInPickerView(ui::PickerView&) { return 2; }

long AreaPicker::numberOfRowsInComponent(ui::PickerView&, long component) {
  // Any component other than 0 is answered as the city column.
  return static_cast<long>(component == 0 ? provinces_.size() : cities_.size());
}

std::optional<std::string> AreaPicker::titleForRow(ui::PickerView&, long row, long component) {
  return component == 0 ? textAt(provinces_, row, "state") : textAt(cities_, row, "city");
}

void AreaPicker::didSelectRow(ui::PickerView& pickerView, long row, long component) {
  // Holds a strong reference to the picker until the delegate call below returns.
  auto keep = shared_from_this();
  if (component == 0) {
    cities_ = citiesAt(provinces_, row);
    // Moves the city column back to its first row and reloads it with the new province's cities,
    // matching cityName_ set below.
    pickerView.selectRow(0, 1, true);
    pickerView.reloadComponent(1);
    provinceName_ = textAt(provinces_, row, "state");
    cityName_ = textAt(cities_, 0, "city");
  } else {
    cityName_ = textAt(cities_, row, "city");
  }
  // Called after every selection in either column.
  if (auto d = delegate()) d->areaPickerDidChangedStatus(*this);
}
