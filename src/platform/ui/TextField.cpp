/*
 * Implements the one-line input. Every edit goes through replace, which asks the delegate,
 * rewrites text_, makes the caret show and hold, redraws, refreshes the clear button, then sends
 * editing-changed and posts the notification. Focus changes set editing_, start or stop the caret
 * and refresh the button before any event is sent, so targets and the delegate already see the new
 * state. Drawing lays out the visible text cut with "…" to the box or, while editing, clipped and
 * shifted so the end of the text and the caret stay in view.
 */
#include "platform/ui/TextField.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

const Color kPlaceholderGrey = Color::rgb255(199, 199, 205);
constexpr double kPadding = 7;

// One bullet per character as textLength counts them, so a multibyte character gives one bullet
// and an empty text gives an empty string.
std::string bullets(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < textLength(text); ++i) out += "•";
  return out;
}

}  // namespace

TextField::TextField(Rect frame) : Control(frame) { setContentVerticalAlignment(ContentVerticalAlignment::Center); }

TextField::~TextField() = default;

// Text set by code skips the delegate and sends no event, but still makes the caret show and hold.
void TextField::setText(std::string text) {
  text_ = std::move(text);
  caret_.moved();
  setNeedsDisplay();
  updateClearButton();
}

void TextField::setClearButtonMode(TextFieldViewMode mode) {
  clearMode_ = mode;
  // The button is made only once, for the first mode other than Never; going back to Never keeps
  // it and clearButtonShows hides it.
  if (mode != TextFieldViewMode::Never && !clearButton_) {
    clearButton_ = std::make_shared<TextFieldClearButton>();
    clearButton_->addTarget(ControlEvents::TouchUpInside, [this](Control&) { tapClearButton(); });
    addSubview(clearButton_);
  }
  updateClearButton();
}

void TextField::updateClearButton() {
  if (!clearButton_) return;
  clearButton_->setHidden(!clearButtonShows());
  setNeedsLayout();
  setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  setNeedsDisplay();
}

bool TextField::isFirstResponder() const { return editing_; }

bool TextField::becomeFirstResponder() {
  if (editing_) return true;
  // Holds the field alive while the delegate and the actions run, even if one of them lets go of
  // it.
  auto keep = weak_from_this().lock();
  if (!isEnabled() || isHidden() || !window()) return false;
  if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
  Keyboard& keyboard = Keyboard::shared();
  // When the keyboard refuses, nothing has changed yet. editing_ and the caret are set before
  // EditingDidBegin so its targets see the field editing, and the keyboard is raised only after
  // did-begin.
  if (!keyboard.takeFocus(*this)) return false;
  editing_ = true;
  caret_.begin();
  updateClearButton();
  sendActionsForControlEvents(ControlEvents::EditingDidBegin);
  if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
  keyboard.didTakeFocus(*this);
  return true;
}

bool TextField::resignFirstResponder() {
  if (!editing_) return true;
  auto keep = weak_from_this().lock();
  // Asked even when leaving the window, where its answer cannot keep the keyboard.
  if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this) && !Keyboard::shared().isForcingResignation()) {
    return false;
  }
  // Cleared before the keyboard is released and the events go out, so their handlers see the field
  // no longer editing.
  editing_ = false;
  caret_.end();
  updateClearButton();
  Keyboard::shared().releaseFocus(*this);
  sendActionsForControlEvents(ControlEvents::EditingDidEnd);
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  return true;
}

bool TextField::replace(TextRange range, const std::string& replacement) {
  auto keep = weak_from_this().lock();
  // A refusal leaves the text, the caret and every event untouched.
  if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, range, replacement)) return false;
  text_ = replacingRange(text_, range, replacement);
  caret_.moved();
  setNeedsDisplay();
  updateClearButton();
  sendActionsForControlEvents(ControlEvents::EditingChanged);
  platform::NotificationCenter::defaultCenter().post(kTextFieldTextDidChangeNotification, {}, weak_from_this().lock());
  return true;
}

void TextField::insertText(std::string_view text) {
  auto keep = weak_from_this().lock();
  // Each piece is appended at the end of the text as an empty range at its length; the caret never
  // sits elsewhere.
  typeLines(*this, text, [this](const std::string& piece) { replace({textLength(text_), 0}, piece); });
}

void TextField::deleteBackward() {
  // deleteBackward removes the last whole character, not the last byte.
  if (!editing_ || text_.empty()) return;
  replace(lastCharacterRange(text_), "");
}

void TextField::pressReturnKey() {
  if (!editing_ || (autoReturn_ && text_.empty())) return;
  auto keep = weak_from_this().lock();
  if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) return;
  // Even when the delegate allows it, the field keeps editing unless something listens to
  // EditingDidEndOnExit.
  if (!hasActions(ControlEvents::EditingDidEndOnExit)) return;
  sendActionsForControlEvents(ControlEvents::EditingDidEndOnExit);
  resignFirstResponder();
}

void TextField::touchEndedInside(Point) { becomeFirstResponder(); }

bool TextField::clearButtonShows() const {
  // An empty text never shows the button, whatever the mode.
  if (text_.empty()) return false;
  switch (clearMode_) {
    case TextFieldViewMode::Never:
      return false;
    case TextFieldViewMode::WhileEditing:
      return editing_;
    case TextFieldViewMode::UnlessEditing:
      return !editing_;
    case TextFieldViewMode::Always:
      return true;
  }
  return false;
}

void TextField::tapClearButton() {
  if (!clearButtonShows()) return;
  auto keep = weak_from_this().lock();
  if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return;
  replace({0, textLength(text_)}, "");
}

Size TextField::sizeThatFits(Size) const {
  // The width stays the field's own. The height is one line, plus the padding above and below when
  // there is a border: a line of height h gives h + 14.
  return {bounds().width(), font_.lineHeight() + (borderStyle_ == TextBorderStyle::None ? 0 : 2 * kPadding)};
}

std::string TextField::visibleText() const {
  if (text_.empty()) return placeholder_;
  return secure_ ? bullets(text_) : text_;
}

Rect TextField::textRect() const {
  const Rect b = bounds();
  // A field that draws a box of its own keeps its text off the box's edges; a bare field lies on a row of
  // another view's, which places it.
  const bool boxed = borderStyle_ != TextBorderStyle::None || !backgroundColor().isClear();
  // Inset only across; drawRect centres the line vertically.
  Rect box = b.insetBy(boxed ? kPadding : 0, 0);
  if (clearButton_ && !clearButton_->isHidden()) {
    // The box ends at the button's left edge, never at a negative width. For bounds 200 wide with
    // the padding of 7, the box spans 7 to 193 and ends at min(193, 200 - kWidth).
    box.size.width = std::max(0.0, std::min(box.maxX(), b.maxX() - TextFieldClearButton::kWidth) - box.minX());
  }
  return box;
}

void TextField::layoutSubviews() {
  if (!clearButton_) return;
  const Rect b = bounds();
  clearButton_->setFrame({b.maxX() - TextFieldClearButton::kWidth, 0, TextFieldClearButton::kWidth, b.height()});
  const std::string& id = accessibilityIdentifier();
  clearButton_->setAccessibilityIdentifier(id.empty() ? std::string() : id + ".clear");
}

void TextField::drawRect(GraphicsContext& context, const Rect& rect) {
  if (borderStyle_ != TextBorderStyle::None) {
    context.setStrokeColor(Color::rgb255(204, 204, 204));
    context.setLineWidth(1);
    context.addRoundedRect(rect.insetBy(0.5, 0.5), borderStyle_ == TextBorderStyle::RoundedRect ? 5 : 0);
    context.strokePath();
  }
  const bool empty = text_.empty();
  platform::AttributedString shown(empty ? placeholder_ : (secure_ ? bullets(text_) : text_));
  // textRect is in bounds coordinates; the offset moves it into the coordinates of `rect`.
  const Rect box = textRect().offsetBy(rect.x() - bounds().x(), rect.y() - bounds().y());
  // While the field edits, a text too long for it shows its end, where the keys type, as a phone's field runs
  // on to its caret; otherwise it is cut with "…".
  const bool editedText = caret_.isActive() && !empty;
  // While editing, a width of 0 with Clip lays the whole text out on one uncut line; otherwise it
  // is cut to the box width.
  TextLayout layout = layoutText(shown, TextStyle{font_, editedText ? 0 : box.width(), 1,
                                                  editedText ? LineBreakMode::Clip : LineBreakMode::TruncateTail});
  // With no lines, a rectangle one line high still gives the caret its height.
  const double height = layout.lines.empty() ? std::ceil(font_.lineHeight()) : layout.size.height;
  Rect line(box.x(), box.y() + (box.height() - height) / 2, box.width(), height);
  // The caret stands after the whole text, trailing blanks included, which the line's own width leaves out.
  double typedWidth = 0;
  if (!empty) {
    for (const ClusterRoom& room : layout.rooms) typedWidth += room.advance;
  }
  const double lineWidth = empty || layout.lines.empty() ? 0 : layout.lines.front().width;
  // The text is placed so that its end sits a caret's width inside the right edge. For a box from
  // 0 to 100, a typed width of 150 and a caret 2 wide, runOn starts at -52 and ends at 98, and the
  // caret fills 98 to 100.
  if (editedText && typedWidth > box.width() - TextCaret::kWidth) {
    const Rect runOn(box.maxX() - TextCaret::kWidth - typedWidth, line.y(), typedWidth, height);
    context.saveState();
    context.clipToRect(box);
    context.drawText(shown, layout, runOn, TextAlignment::Left, font_, textColor_);
    context.restoreState();
    caret_.draw(context, {runOn.maxX(), line.y()}, height, box);
    return;
  }
  context.drawText(shown, layout, line, alignment_, font_, empty ? kPlaceholderGrey : textColor_);
  // This mirrors drawText's alignment using the line's width. The caret then adds typedWidth,
  // which also counts trailing blanks.
  double start = line.x();
  if (alignment_ == TextAlignment::Center) start += (line.width() - lineWidth) / 2;
  if (alignment_ == TextAlignment::Right) start = line.maxX() - lineWidth;
  caret_.draw(context, {start + typedWidth, line.y()}, height, box);
}

}  // namespace ui
