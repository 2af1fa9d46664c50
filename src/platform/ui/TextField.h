// A one-line text input. A person's typing goes through the delegate (should-change for every edit, at the end
// of the text) and, when allowed, changes the text, sends editing-changed and posts
// kTextFieldTextDidChangeNotification with the field (std::shared_ptr<View>) as its user info; text set by
// code sends nothing. Becoming first responder asks should-begin, takes the keyboard from the input that had
// it, sends editing-did-begin and did-begin, then raises the keyboard (Keyboard.h); resigning asks should-end,
// sends editing-did-end and did-end and lets the keyboard go down. The return key asks should-return and,
// when allowed, sends editing-did-end-on-exit; the field resigns when something listens to that event. A
// newline typed into the field is a press of the return key. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextCaret.h"
#include "platform/ui/TextFieldClearButton.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextLayout.h"

namespace ui {

class TextField;

inline constexpr const char* kTextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

// Every method has a default that allows and does nothing.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual bool textFieldShouldEndEditing(TextField&) { return true; }
  virtual void textFieldDidEndEditing(TextField&) {}
  virtual bool shouldChangeCharactersInRange(TextField&, TextRange /*range*/, const std::string& /*replacement*/) {
    return true;
  }
  virtual bool textFieldShouldClear(TextField&) { return true; }
  virtual bool textFieldShouldReturn(TextField&) { return true; }
};

class TextField : public Control, public TextInput {
 public:
  explicit TextField(Rect frame = {});
  ~TextField() override;

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);
  const Font& font() const { return font_; }
  void setFont(const Font& font) { font_ = font; }
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color) { textColor_ = color; }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle style) { borderStyle_ = style; }
  // Shown as one bullet per character.
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure) { secure_ = secure; }
  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  // While the text is empty the return key does nothing.
  bool enablesReturnKeyAutomatically() const { return autoReturn_; }
  void setEnablesReturnKeyAutomatically(bool enables) { autoReturn_ = enables; }
  TextFieldViewMode clearButtonMode() const { return clearMode_; }
  void setClearButtonMode(TextFieldViewMode mode);
  // The clear button at the right end while the mode and the text show it; null or hidden otherwise.
  std::shared_ptr<TextFieldClearButton> clearButton() const { return clearButton_; }
  bool isEditing() const { return editing_; }
  // Drawn at the end of the text while the field edits.
  const TextCaret& caret() const { return caret_; }

  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TextFieldDelegate>& delegate) { delegate_ = delegate; }

  // --- The keyboard. Only an enabled, visible field in a window takes it.
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool isFirstResponder() const override;
  void insertText(std::string_view text) override;
  void deleteBackward() override;
  void pressReturnKey() override;
  // The clear button, while it shows: asks should-clear, then empties the text as an edit would.
  void tapClearButton();
  // A finger lifted on the field begins editing, as on the phone, unless the delegate says no.
  void touchEndedInside(Point location) override;

  Size sizeThatFits(Size size) const override;
  // The rectangle the text is drawn in: inside the field's own box (a border, or a background colour of its own)
  // by an inner margin, and clear of the clear button while it shows.
  Rect textRect() const;
  void layoutSubviews() override;
  void drawRect(GraphicsContext& context, const Rect& rect) override;
  // The text (bullets when secure), or the placeholder while there is no text.
  std::string visibleText() const override;

 private:
  bool replace(TextRange range, const std::string& replacement);
  bool clearButtonShows() const;
  // Shows or hides the clear button as the text, the editing and the mode now ask.
  void updateClearButton();

  std::string text_;
  std::string placeholder_;
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::blackColor();
  TextAlignment alignment_ = TextAlignment::Left;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  bool secure_ = false;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  bool autoReturn_ = false;
  TextFieldViewMode clearMode_ = TextFieldViewMode::Never;
  bool editing_ = false;
  std::weak_ptr<TextFieldDelegate> delegate_;
  std::shared_ptr<TextFieldClearButton> clearButton_;  // made when a mode first asks for one
  TextCaret caret_{*this};
};

}  // namespace ui
