// What a view that takes typed text offers the `type` helper (text fields and text views). Main thread.
#pragma once

#include <string_view>

namespace ui {

class TextInput {
 public:
  virtual ~TextInput() = default;
  // False when the view will not take the keyboard now.
  virtual bool becomeFirstResponder() = 0;
  virtual void insertText(std::string_view text) = 0;
  virtual void deleteBackward() = 0;
};

}  // namespace ui
