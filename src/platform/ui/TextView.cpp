/*
 * Keeps a text view's text, font, insets and detector results, and recomputes its content size
 * from a word-wrapped layout whenever one of them changes. Drawing shows the text with the
 * detected items recoloured, plus a caret at the end. Editing starts and stops through
 * becomeFirstResponder and resignFirstResponder, which ask the delegate and the shared Keyboard.
 * Every edit from the keys goes through replace, which asks the delegate, rewrites the text, then
 * tells the delegate and posts the change notification. Detection runs again on setText,
 * setEditable and setDataDetectorTypes.
 */
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>

#include "platform/intl/DataDetector.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"

namespace ui {

TextView::TextView(Rect frame) : ScrollView(frame) {
  setBackgroundColor(Color::whiteColor());
  // Even the empty text gets a content size from the start: one line, rounded up, plus the top and
  // bottom insets.
  updateContentSize();
}

TextView::~TextView() = default;

void TextView::setDelegate(const std::shared_ptr<TextViewDelegate>& delegate) {
  delegate_ = delegate;
  // delegate_ is only a weak reference, so the caller must keep the delegate alive.
  ScrollView::setDelegate(delegate);
}

void TextView::setText(std::string text) {
  text_ = std::move(text);
  caret_.moved();
  // Detection runs before the redraw because drawRect colours detectedRanges_.
  detectItems();
  setNeedsDisplay();
  updateContentSize();
}

void TextView::setFont(const Font& font) {
  font_ = font;
  setNeedsDisplay();
  updateContentSize();
}

void TextView::setTextContainerInset(const EdgeInsets& inset) {
  containerInset_ = inset;
  updateContentSize();
}

void TextView::setEditable(bool editable) {
  editable_ = editable;
  // resignFirstResponder returns at once when the view is not editing, so this is harmless for a
  // view that never took the keyboard.
  if (!editable_) resignFirstResponder();
  // Turning editing off lets the detector run; turning it on clears what was found.
  detectItems();
  setNeedsDisplay();
}

void TextView::setDataDetectorTypes(unsigned long types) {
  if (types == detectorTypes_) return;
  detectorTypes_ = types;
  // A mask of 0 drops the detector, and detectItems then leaves both lists empty.
  detector_ = types != 0 ? std::make_unique<platform::intl::DataDetector>(types) : nullptr;
  detectItems();
  setNeedsDisplay();
}

// While the text can be typed into, its items would go stale with every key: a phone's text view finds them
// only in text that cannot change under the person.
void TextView::detectItems() {
  detected_.clear();
  // detected_ and detectedRanges_ grow together, so the same index names the same match in both.
  detectedRanges_.clear();
  if (!detector_ || editable_) return;
  for (const auto& match : detector_->matchesInString(text_)) {
    std::string url;
    if (match.type == platform::intl::DataDetectorTypeLink) {
      url = match.value;
    } else if (match.type == platform::intl::DataDetectorTypePhoneNumber) {
      std::string digits;
      for (char c : match.value) {
        // Keeps the digits, and a plus only while no digit has been kept: for example, "+1 (555)
        // 010-9999" gives "+15550109999".
        if ((c >= '0' && c <= '9') || (c == '+' && digits.empty())) digits.push_back(c);
      }
      // A phone match with no digits keeps an empty url, which openDetectedItem treats like a
      // date.
      if (!digits.empty()) url = "tel:" + digits;
    }
    // The words are cut from text_ at the match's location and length, not taken from match.value.
    detected_.push_back({text_.substr(match.location, match.length), std::move(url)});
    detectedRanges_.push_back({match.location, match.length});
  }
}

bool TextView::openDetectedItem(std::string_view text) {
  for (const auto& item : detected_) {
    // The first item whose words are equal decides; if it has no url, false is returned without
    // looking at any later item.
    if (item.text != text) continue;
    if (item.url.empty()) return false;
    return Application::shared().openURL(item.url);
  }
  return false;
}

double TextView::textHeight(double width) const {
  // Example: a width of 320 with zero left and right insets wraps at 310. Any width of 10 or less
  // wraps at 1.
  const double wrap = std::max(1.0, width - containerInset_.left - containerInset_.right - 2 * kLinePadding);
  TextLayout layout = layoutText(platform::AttributedString(text_), TextStyle{font_, wrap, 0, LineBreakMode::WordWrap});
  // The empty text, whose layout height is 0, still reserves one line height rounded up.
  return std::max(layout.size.height, std::ceil(font_.lineHeight()));
}

Size TextView::sizeThatFits(Size size) const {
  // A width of 0 or less takes the view's own width.
  const double width = size.width > 0 ? size.width : bounds().width();
  return {width, textHeight(width) + containerInset_.top + containerInset_.bottom};
}

void TextView::updateContentSize() {
  const Size wanted = sizeThatFits({bounds().width(), 0});
  // Only a real change reaches setContentSize, so its observers are not told of repeats.
  if (wanted != contentSize()) setContentSize(wanted);
}

// setFrame and setBounds ask for layout when the size changes, so the content size follows a new
// width here.
void TextView::layoutSubviews() { updateContentSize(); }

bool TextView::becomeFirstResponder() {
  // A second call while editing asks the delegate nothing and reports success.
  if (editing_) return true;
  // Holds the view while the delegate and keyboard calls run, in case one of them drops the last
  // other owner.
  auto keep = weak_from_this().lock();
  if (!editable_ || isHidden() || !window()) return false;
  if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
  Keyboard& keyboard = Keyboard::shared();
  if (!keyboard.takeFocus(*this)) return false;
  // editing_ is set before textViewDidBeginEditing, so the delegate already sees isFirstResponder
  // true.
  editing_ = true;
  caret_.begin();
  if (auto d = delegate()) d->textViewDidBeginEditing(*this);
  keyboard.didTakeFocus(*this);
  return true;
}

bool TextView::resignFirstResponder() {
  if (!editing_) return true;
  auto keep = weak_from_this().lock();
  // Asked even when leaving the window, where its answer cannot keep the keyboard.
  if (auto d = delegate(); d && !d->textViewShouldEndEditing(*this) && !Keyboard::shared().isForcingResignation()) {
    return false;
  }
  // The flag and the keyboard are released before textViewDidEndEditing, so the delegate sees the
  // view no longer editing.
  editing_ = false;
  caret_.end();
  Keyboard::shared().releaseFocus(*this);
  if (auto d = delegate()) d->textViewDidEndEditing(*this);
  return true;
}

bool TextView::replace(TextRange range, const std::string& replacement) {
  auto keep = weak_from_this().lock();
  // A refusal leaves the text, the caret and the content size untouched.
  if (auto d = delegate(); d && !d->shouldChangeTextInRange(*this, range, replacement)) return false;
  text_ = replacingRange(text_, range, replacement);
  caret_.moved();
  setNeedsDisplay();
  updateContentSize();
  if (auto d = delegate()) d->textViewDidChange(*this);
  // The user info is empty, and the view itself is passed as a shared pointer, after the delegate
  // has heard.
  platform::NotificationCenter::defaultCenter().post(kTextViewTextDidChangeNotification, {}, weak_from_this().lock());
  return true;
}

void TextView::insertText(std::string_view text) {
  auto keep = weak_from_this().lock();
  // Each piece typeLines hands over is appended at the end as its own change, so the delegate can
  // refuse one piece and allow the next.
  typeLines(*this, text, [this](const std::string& piece) { replace({textLength(text_), 0}, piece); });
}

void TextView::deleteBackward() {
  if (!editing_ || text_.empty()) return;
  replace(lastCharacterRange(text_), "");
}

void TextView::pressReturnKey() {
  // With enablesReturnKeyAutomatically set and the text empty, the key does nothing; otherwise a
  // newline is appended as a change of its own.
  if (!editing_ || (autoReturn_ && text_.empty())) return;
  replace({textLength(text_), 0}, "\n");
}

void TextView::drawRect(GraphicsContext& context, const Rect&) {
  // The box is inset by the container insets and the line padding on each side. Its width is
  // floored at 0, and its height is the whole content height.
  const Rect box({containerInset_.left + kLinePadding, containerInset_.top},
                 {std::max(0.0, bounds().width() - containerInset_.left - containerInset_.right - 2 * kLinePadding),
                  contentSize().height});
  platform::AttributedString shown(text_);
  platform::AttributedString::Attributes marked;
  marked.foregroundColor = platform::AttributedString::Color::rgb(0, 122, 255);
  // Detected ranges are recoloured in a copy; text_ itself stays plain.
  for (const auto& range : detectedRanges_) shown.addAttributes(marked, range.location, range.length);
  TextLayout layout = layoutText(shown, TextStyle{font_, box.width(), 0, LineBreakMode::WordWrap});
  // Drawn in the view's own coordinates: the content scrolls with the offset.
  const Rect shownBox = box.offsetBy(-contentOffset().x, -contentOffset().y);
  context.drawText(shown, layout, shownBox, alignment_, font_, textColor_);
  if (!caret_.isShown()) return;
  // The keys type at the end of the text: after the last line's characters and the blanks the line leaves out,
  // or at the start of the empty line a final line break begins; the empty text's caret is one line high.
  double top = shownBox.y();
  double height = std::ceil(font_.lineHeight());
  double lineWidth = 0;
  double typedWidth = 0;
  if (!layout.lines.empty()) {
    const TextLine& last = layout.lines.back();
    // The caret's top adds the height of each line before the last, plus the spacing after it.
    for (size_t i = 0; i + 1 < layout.lines.size(); ++i) top += layout.lines[i].height + layout.lineSpacing;
    height = last.height;
    lineWidth = last.width;
    for (const ClusterRoom& room : layout.rooms) {
      // Sums every room from the last line's start onward, so trailing blanks count. For example,
      // "ab  " at 6 points each gives a line width of 12 but a typed width of 24.
      if (room.begin >= last.begin) typedWidth += room.advance;
    }
  }
  double start = shownBox.x();
  if (alignment_ == TextAlignment::Center) start += (shownBox.width() - lineWidth) / 2;
  if (alignment_ == TextAlignment::Right) start = shownBox.maxX() - lineWidth;
  caret_.draw(context, {start + typedWidth, top}, height, shownBox);
}

}  // namespace ui
