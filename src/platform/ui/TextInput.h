// What a view that takes typed text offers the `type` helper and the keyboard (text fields and text views),
// and the keyboard settings they share. Ranges of text are in UTF-16 units, as the platform counts them.
// Main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace ui {

enum class KeyboardType { Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, EmailAddress };
enum class ReturnKeyType { Default, Go, Next, Search, Send, Done };

struct TextRange {
  size_t location = 0;
  size_t length = 0;
  bool operator==(const TextRange&) const = default;
};

class TextInput {
 public:
  virtual ~TextInput() = default;
  // False when the view will not take the keyboard now.
  virtual bool becomeFirstResponder() = 0;
  // False when the view keeps the keyboard.
  virtual bool resignFirstResponder() { return true; }
  virtual bool isFirstResponder() const { return false; }
  virtual void insertText(std::string_view text) = 0;
  virtual void deleteBackward() = 0;
  // The keyboard's return key.
  virtual void pressReturnKey() { insertText("\n"); }
};

}  // namespace ui

namespace ui {

// The text's length in UTF-16 units.
size_t textLength(std::string_view text);
// The text with `range` (UTF-16 units, cut to the text) replaced.
std::string replacingRange(std::string_view text, TextRange range, std::string_view replacement);
// The range of the text's last character (two units for one outside the basic plane); empty for no text.
TextRange lastCharacterRange(std::string_view text);
// Types `text` into a view that has the keyboard: each line's characters go to `append`, each newline is the
// return key, and typing stops as soon as the view gives the keyboard up (a return key may end editing).
void typeLines(TextInput& input, std::string_view text, const std::function<void(const std::string&)>& append);

}  // namespace ui
