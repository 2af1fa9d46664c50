/*
 * Makes the two header buttons and the hairline at fixed positions for a 320-point-wide sheet and
 * adds them to it. The returned struct shares the views with the sheet, which keeps them alive as
 * subviews.
 */
#include "views/PickerSheetHeader.h"

namespace {

std::shared_ptr<ui::Button> headerButton(ui::Rect frame, const char* title) {
  auto button = std::make_shared<ui::Button>(frame, ui::ButtonType::Custom);
  button->setTitle(title, ui::ControlState::Normal);
  button->setTitleColor(ui::Color::blackColor(), ui::ControlState::Normal);
  return button;
}

}  // namespace

PickerSheetHeader PickerSheetHeader::addTo(ui::View& sheet) {
  PickerSheetHeader header;
  header.cancelButton = headerButton({20, 7, 40, 30}, "取消");
  header.saveButton = headerButton({260, 7, 40, 30}, "完成");
  header.line = std::make_shared<ui::View>(ui::Rect(0, kHeight, 320, 1));
  header.line->setBackgroundColor(ui::Color::rgb255(241, 242, 244));
  sheet.addSubview(header.cancelButton);
  sheet.addSubview(header.saveButton);
  sheet.addSubview(header.line);
  return header;
}
