/*
 * Fills the sheet's picking area with an AreaPicker's picker view; save passes the picker's
 * current names to the weakly held delegate, then closes.
 */
#include "views/DYAreaPickerView.h"

#include "platform/ui/Screen.h"

std::shared_ptr<DYAreaPickerView> DYAreaPickerView::areaPickerView() {
  return std::make_shared<DYAreaPickerView>(ui::Screen::mainBounds());
}

DYAreaPickerView::DYAreaPickerView(ui::Rect frame) : DYActionView(frame), areaPicker_(AreaPicker::areaPicker()) {
  pickContentView()->addSubview(areaPicker_->areaPickerView());
}

void DYAreaPickerView::saveButtonClicked() {
  // Keeps the sheet alive while the delegate runs and disAppear removes it.
  auto keep = weak_from_this().lock();
  if (auto d = delegate()) d->areaPickerView(*this, areaPicker_->provinceName(), areaPicker_->cityName());
  disAppear();
}
