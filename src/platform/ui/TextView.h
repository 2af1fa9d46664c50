// A scrolling, wrapping text input. Its content size follows the text: as wide as the view, as high as the
// wrapped text (one line when empty) plus the text container's insets, and it changes (observers hear of it)
// whenever the text, the font or the width does. A person's typing goes through the delegate's
// should-change (a newline is a change of its own, as the return key makes it) and, when allowed, changes the
// text, then tells the delegate textViewDidChange and posts kTextViewTextDidChangeNotification with the view
// (std::shared_ptr<View>) as its user info; text set by code tells no one but the content size observers.
// First responder and keyboard as for TextField.
// Data detectors: a text view that is not editable finds the kinds of items its mask asks for (links, phone
// numbers, dates) in its text, draws them in the link colour, and a tap on one opens its address through the
// application: a link its own, a phone number "tel:" with its digits. Dates are marked but lead nowhere (there
// is no calendar here). Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextCaret.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextLayout.h"

namespace platform::intl {
class DataDetector;
}

namespace ui {

class TextView;

// Every kind of item the platform's detector knows; unknown bits are ignored.
inline constexpr unsigned long kDataDetectorTypeAll = ~0ul;

// An item a text view's detectors found: its words as they stand in the text and where a tap on them leads
// (empty for a date).
struct DetectedItem {
  std::string text;
  std::string url;
};

inline constexpr const char* kTextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";

// Every method has a default that allows and does nothing. Also the scroll view's delegate.
class TextViewDelegate : public ScrollViewDelegate {
 public:
  virtual bool textViewShouldBeginEditing(TextView&) { return true; }
  virtual void textViewDidBeginEditing(TextView&) {}
  virtual bool textViewShouldEndEditing(TextView&) { return true; }
  virtual void textViewDidEndEditing(TextView&) {}
  virtual bool shouldChangeTextInRange(TextView&, TextRange /*range*/, const std::string& /*replacement*/) {
    return true;
  }
  virtual void textViewDidChange(TextView&) {}
};

class TextView : public ScrollView, public TextInput {
 public:
  // The space between the text and the edges: insets above and below, and a padding of the text's lines.
  static constexpr double kLinePadding = 5;

  explicit TextView(Rect frame = {});
  ~TextView() override;

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color) { textColor_ = color; }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
  const EdgeInsets& textContainerInset() const { return containerInset_; }
  void setTextContainerInset(const EdgeInsets& inset);
  bool isEditable() const { return editable_; }
  void setEditable(bool editable);
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool selectable) { selectable_ = selectable; }
  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  // While the text is empty the return key does nothing.
  bool enablesReturnKeyAutomatically() const { return autoReturn_; }
  void setEnablesReturnKeyAutomatically(bool enables) { autoReturn_ = enables; }

  // A mask of platform::intl::DataDetectorType; 0 (the default) finds nothing.
  unsigned long dataDetectorTypes() const { return detectorTypes_; }
  void setDataDetectorTypes(unsigned long types);
  // What the detectors found in the text, in its order; nothing while the view is editable.
  const std::vector<DetectedItem>& detectedItems() const { return detected_; }
  // Opens the detected item whose words are exactly `text`; false (opening nothing) when there is none, it is
  // a date, or no app opens its address.
  bool openDetectedItem(std::string_view text);

  std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TextViewDelegate>& delegate);

  // --- The keyboard. Only an editable, visible text view in a window takes it.
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool isFirstResponder() const override { return editing_; }
  // Drawn at the end of the text, on its last line, while the view edits.
  const TextCaret& caret() const { return caret_; }
  void insertText(std::string_view text) override;
  void deleteBackward() override;
  void pressReturnKey() override;

  // As wide as asked (the view's own width when 0), as high as the text wrapped in that width.
  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;
  void drawRect(GraphicsContext& context, const Rect& rect) override;
  std::string visibleText() const override { return text_; }

 private:
  double textHeight(double width) const;
  void updateContentSize();
  bool replace(TextRange range, const std::string& replacement);
  void detectItems();

  struct DetectedRange {
    size_t location;
    size_t length;
  };

  std::string text_;
  Font font_ = Font::systemFont(12);
  Color textColor_ = Color::blackColor();
  TextAlignment alignment_ = TextAlignment::Left;
  EdgeInsets containerInset_{8, 0, 8, 0};
  bool editable_ = true;
  bool selectable_ = true;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  bool autoReturn_ = false;
  bool editing_ = false;
  std::weak_ptr<TextViewDelegate> delegate_;
  unsigned long detectorTypes_ = 0;
  std::unique_ptr<platform::intl::DataDetector> detector_;
  std::vector<DetectedItem> detected_;
  std::vector<DetectedRange> detectedRanges_;
  TextCaret caret_{*this};
};

}  // namespace ui
