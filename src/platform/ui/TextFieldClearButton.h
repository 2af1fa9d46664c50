// The clear button a text field shows at its right end when its clear button mode asks for it (while editing, for
// the screens that ask): a grey disc with a white cross. A tap empties the field as the field's own clearing
// does. The field owns it, places it and names it after itself ("ID.clear" for a field "ID"). Main thread.
#pragma once

#include "platform/ui/Button.h"

namespace ui {

class TextFieldClearButton : public Button {
 public:
  // The room it takes at the field's right end, and the disc drawn in its middle.
  static constexpr double kWidth = 28;
  static constexpr double kDisc = 19;

  TextFieldClearButton();
  void drawRect(GraphicsContext& context, const Rect& rect) override;
};

}  // namespace ui
