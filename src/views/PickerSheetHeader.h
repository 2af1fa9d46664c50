// The header every bottom sheet of the pickers shares: "取消" at the left, "完成" at the right (custom buttons
// with black titles) and a hairline at y 44 where the picking area starts. Main thread.
#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

struct PickerSheetHeader {
  static constexpr double kHeight = 44;

  std::shared_ptr<ui::Button> cancelButton;
  std::shared_ptr<ui::Button> saveButton;
  std::shared_ptr<ui::View> line;

  // Adds the buttons and the line to `sheet`; the owner wires the buttons' actions.
  static PickerSheetHeader addTo(ui::View& sheet);
};
