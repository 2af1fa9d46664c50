/*
 * Builds and runs a chat input bar: a text view between optional voice, face and multimedia
 * buttons, with a hold-to-talk button laid over the text area. The bar builds its subviews each
 * time it lands in a new superview, using the allow flags and style as they stand then. Button
 * taps switch between typing, voice and face modes and report to the delegate. The hold-to-talk
 * events drive a small state machine, isCancelled_ and isRecording_, against the delegate's
 * recording preparation. The text view's delegate calls are forwarded, and the Send key becomes a
 * send action.
 */
#include "chatkit/XHMessageInputView.h"

#include <algorithm>

#include "chatkit/StringMessageInputView.h"
#include "core/session/DeviceHelper.h"
#include "platform/bundle/Bundle.h"
#include "platform/device/Device.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace {

// The strings table that holds the hold-to-talk button's titles in the main bundle.
constexpr const char* kStringsTable = "ChatPanelKitString";

// The hold-to-talk button's background: stretched between 9-point caps, the classic way on systems before 6.0.
ui::ImagePtr holdDownBackground(const char* name) {
  // A missing picture yields nullptr, so the caller leaves that state's background unset.
  ui::ImagePtr image = ui::Image::named(name);
  if (!image) return nullptr;
  if (DeviceHelper::systemVersionIsBelow("6.0")) return image->stretchableImage(9, 9);
  return image->resizableImageWithCapInsets({9, 9, 9, 9});
}

std::string localized(const char* key) { return platform::Bundle::main().localizedString(key, "", kStringsTable); }

}  // namespace

// Only defaults are set here; the subviews are built in didMoveToSuperview.
XHMessageInputView::XHMessageInputView(ui::Rect frame) : ui::ImageView(frame) { setup(); }

XHMessageInputView::~XHMessageInputView() {
  inputedText_.clear();
  // The text view may be kept by someone else; it must not call back into a bar that is gone.
  if (auto textView = inputTextView_.lock()) textView->setDelegate(nullptr);
  inputTextView_.reset();
  voiceChangeButton_.reset();
  multiMediaSendButton_.reset();
  faceSendButton_.reset();
  holdDownButton_.reset();
}

// Phones allow 3 lines, every other idiom 8.
long XHMessageInputView::maxLines() {
  return platform::Device::current().userInterfaceIdiom() == platform::UserInterfaceIdiom::Phone ? 3 : 8;
}

// One line more than maxLines; for a line height of 36 on a phone, (3 + 1) × 36 = 144.
double XHMessageInputView::maxHeight() { return static_cast<double>(maxLines() + 1) * textViewLineHeight(); }

// The allow flags and style are read only when the bar is built, so changing them must happen
// before it enters a superview.
void XHMessageInputView::setup() {
  setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleTopMargin);
  setUserInteractionEnabled(true);
  allowsSendVoice_ = true;
  allowsSendFace_ = true;
  allowsSendMultiMedia_ = true;
  messageInputViewStyle_ = XHMessageInputViewStyleFlat;
}

// builtIn_ remembers the superview the bar was built for; removal clears it, so adding the bar
// again builds it again.
void XHMessageInputView::didMoveToSuperview() {
  auto parent = superview();
  if (!parent) {
    builtIn_.reset();
    return;
  }
  // A move within the same superview (brought to the front, reordered) is no new addition.
  if (builtIn_.lock() == parent) return;
  builtIn_ = parent;
  setupMessageInputViewBarWithStyle(messageInputViewStyle_);
}

// A square with sides of one text line height; any image name that is null or not found leaves
// that state without a background.
std::shared_ptr<ui::Button> XHMessageInputView::createButtonWithImage(const char* image, const char* highlightedImage) {
  const double side = textViewLineHeight();
  auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, side, side));
  if (image != nullptr) {
    if (auto picture = ui::Image::named(image)) button->setBackgroundImage(picture, ui::ControlState::Normal);
  }
  if (highlightedImage != nullptr) {
    if (auto picture = ui::Image::named(highlightedImage)) {
      button->setBackgroundImage(picture, ui::ControlState::Highlighted);
    }
  }
  return button;
}

void XHMessageInputView::setupMessageInputViewBarWithStyle(long style) {
  // The bar is handed to the buttons as their target and to the text view as its delegate, so it
  // must be owned by a shared_ptr.
  auto self = std::static_pointer_cast<XHMessageInputView>(shared_from_this());
  const double width = bounds().width();
  const double height = frame().height();
  const double line = textViewLineHeight();
  double textViewX = style == XHMessageInputViewStyleFlat ? 6 : 4;
  double buttonsWidth = 0;

  if (allowsSendVoice_) {
    auto button = createButtonWithImage("voice", "voice_HL");
    button->setImage(ui::Image::named("keyborad"), ui::ControlState::Selected);
    button->setAutoresizingMask(ui::AutoresizingMask::FlexibleLeftMargin);
    // The tags 0, 1 and 2 pick the branch in messageStyleButtonClicked.
    button->setTag(0);
    button->setAccessibilityIdentifier(kVoiceButtonId);
    button->addTarget(self, &XHMessageInputView::messageStyleButtonClicked, ui::ControlEvents::TouchUpInside);
    // The voice button sits 8 from the right edge and 5 from the top; its flexible left margin
    // keeps it on the right when the width changes.
    button->setFrame({width - 8 - line, 5, line, line});
    addSubview(button);
    voiceChangeButton_ = button;
    buttonsWidth += line + 8;
  }

  if (allowsSendFace_) {
    auto button = createButtonWithImage("face", "face_HL");
    button->setImage(ui::Image::named("keyborad"), ui::ControlState::Selected);
    button->setAutoresizingMask(ui::AutoresizingMask::None);
    button->setTag(1);
    button->setAccessibilityIdentifier(kFaceButtonId);
    button->addTarget(self, &XHMessageInputView::messageStyleButtonClicked, ui::ControlEvents::TouchUpInside);
    button->setFrame({8, 5, line, line});
    addSubview(button);
    faceSendButton_ = button;
    buttonsWidth += line + 8;
    textViewX += 8 + line;
  }

  if (allowsSendMultiMedia_) {
    auto button = createButtonWithImage("multiMedia", "multiMedia_HL");
    button->setAutoresizingMask(ui::AutoresizingMask::FlexibleLeftMargin);
    button->setTag(2);
    button->setAccessibilityIdentifier(kMultiMediaButtonId);
    button->addTarget(self, &XHMessageInputView::messageStyleButtonClicked, ui::ControlEvents::TouchUpInside);
    // Multimedia follows the face button when there is one, else it takes the left slot at 8.
    button->setFrame({allowsSendFace_ ? line + 8 : 8, 5, line, line});
    addSubview(button);
    multiMediaSendButton_ = button;
    buttonsWidth += line + 12;
    textViewX += allowsSendFace_ ? line : line + 5;
  }

  auto textView = std::make_shared<XHMessageTextView>();
  textView->setReturnKeyType(ui::ReturnKeyType::Send);
  textView->setEnablesReturnKeyAutomatically(true);
  textView->setDelegate(self);
  textView->setAccessibilityIdentifier(kTextViewId);
  addSubview(textView);
  inputTextView_ = textView;
  // With no buttons, the text view is centred with textViewX on both sides, e.g. 320 − 2 × 6 = 308
  // wide in the flat style.
  const double textWidth = buttonsWidth != 0 ? width - buttonsWidth : width - 2 * textViewX;

  if (style == XHMessageInputViewStyleFlat) {
    textView->setFrame({textViewX, 4.5, textWidth, line});
    textView->setBackgroundColor(ui::Color::clearColor());
    textView->setBorderColor(ui::Color::withWhite(0.8, 1));
    textView->setBorderWidth(0.65);
    textView->setCornerRadius(6);
    setBackgroundColor(ui::Color::whiteColor());
    // The flat bar's picture is a line along its top edge over a plain fill, so stretching it draws what
    // tiling would.
    if (auto picture = ui::Image::named("input-bar-flat")) setImage(picture->resizableImageWithCapInsets({2, 0, 0, 0}));
  } else if (style == XHMessageInputViewStyleClassic) {
    textView->setFrame({textViewX, 3, textWidth, line});
    textView->setBackgroundColor(ui::Color::whiteColor());
    if (auto picture = ui::Image::named("input-bar-background")) {
      setImage(picture->resizableImageWithCapInsets({19, 3, 19, 3}));
    }
    auto cover = std::make_shared<ui::ImageView>();
    if (auto picture = ui::Image::named("input-field-cover")) {
      cover->setImage(picture->resizableImageWithCapInsets({20, 12, 18, 18}));
    }
    // The cover reaches 1 point past the text view on each side and runs the bar's full height.
    cover->setFrame({textView->frame().x() - 1, 0, textView->frame().width() + 2, height});
    cover->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleHeight);
    cover->setBackgroundColor(ui::Color::clearColor());
    addSubview(cover);
  }

  if (allowsSendVoice_) {
    auto button = std::make_shared<ui::Button>();
    if (auto picture = holdDownBackground("VoiceBtn_Black"))
      button->setBackgroundImage(picture, ui::ControlState::Normal);
    if (auto picture = holdDownBackground("VoiceBtn_BlackHL")) {
      button->setBackgroundImage(picture, ui::ControlState::Highlighted);
    }
    button->titleLabel()->setFont(ui::Font::systemFont(16));
    button->setTitleColor(ui::Color::darkGrayColor(), ui::ControlState::Normal);
    button->setTitle(localized("HoldToTalk"), ui::ControlState::Normal);
    button->setTitle(localized("ReleaseToSend"), ui::ControlState::Highlighted);
    // The hold-to-talk button covers the text area plus 5 on each side and the full bar height, so
    // it can replace the text view in voice mode.
    button->setFrame({textViewX - 5, 0, textWidth + 10, height});
    auto voice = voiceChangeButton();
    // It is shown only while the voice button is selected, the same rule that
    // messageStyleButtonClicked animates.
    button->setAlpha(voice && voice->isSelected() ? 1 : 0);
    button->setAccessibilityIdentifier(kHoldDownButtonId);
    button->addTarget(self, &XHMessageInputView::holdDownButtonTouchDown, ui::ControlEvents::TouchDown);
    button->addTarget(self, &XHMessageInputView::holdDownButtonTouchUpOutside, ui::ControlEvents::TouchUpOutside);
    button->addTarget(self, &XHMessageInputView::holdDownButtonTouchUpInside, ui::ControlEvents::TouchUpInside);
    button->addTarget(self, &XHMessageInputView::holdDownDragOutside, ui::ControlEvents::TouchDragExit);
    button->addTarget(self, &XHMessageInputView::holdDownDragInside, ui::ControlEvents::TouchDragEnter);
    addSubview(button);
    holdDownButton_ = button;
  }
}

// keep holds the bar alive while the delegate calls below run.
void XHMessageInputView::messageStyleButtonClicked(ui::Control& sender) {
  auto keep = shared_from_this();
  auto textView = inputTextView();
  auto voice = voiceChangeButton();
  auto face = faceSendButton();
  auto holdDown = holdDownButton();
  switch (sender.tag()) {
    case 0: {
      // Entering voice mode stashes the typed text in inputedText_ and empties the view; leaving
      // puts it back and reopens the keyboard.
      sender.setSelected(!sender.isSelected());
      const bool voiceMode = sender.isSelected();
      if (face) face->setSelected(!voiceMode);
      if (textView) {
        if (voiceMode) {
          inputedText_ = textView->text();
          textView->setText("");
          textView->resignFirstResponder();
        } else {
          textView->setText(inputedText_);
          inputedText_.clear();
          textView->becomeFirstResponder();
        }
      }
      // The hold-to-talk button and the text view swap visibility, so only one of them shows at a
      // time.
      ui::View::animate(0.2, 0, ui::AnimationOptions::None, [&] {
        if (holdDown) holdDown->setAlpha(voiceMode ? 1 : 0);
        if (textView) textView->setAlpha(voiceMode ? 0 : 1);
      });
      if (auto d = delegate()) d->didChangeSendVoiceAction(voiceMode);
      break;
    }
    case 1: {
      sender.setSelected(!sender.isSelected());
      const bool faceSelected = sender.isSelected();
      if (voice) voice->setSelected(!faceSelected);
      ui::View::animate(0.2, 0, ui::AnimationOptions::None, [&] {
        if (holdDown) holdDown->setAlpha(0);
        if (textView) textView->setAlpha(1);
      });
      if (auto d = delegate()) d->didSendFaceAction(faceSelected);
      break;
    }
    case 2:
      // The multimedia tap only deselects the face button and tells the delegate; the voice mode
      // and the text are left as they are.
      if (face) face->setSelected(false);
      if (auto d = delegate()) d->didSelectedMultipleMediaAction();
      break;
    default:
      break;
  }
}

// Both flags are reset for the new press. The delegate prepares recording and later calls the
// completion, whose return value says whether recording started.
void XHMessageInputView::holdDownButtonTouchDown() {
  isCancelled_ = false;
  isRecording_ = false;
  auto d = delegate();
  if (!d) return;
  std::weak_ptr<XHMessageInputView> weak = std::static_pointer_cast<XHMessageInputView>(shared_from_this());
  // The completion returns false if the bar is gone or the touch already ended or left the button
  // before preparation finished.
  d->prepareRecordingVoiceActionWithCompletion([weak]() -> bool {
    auto bar = weak.lock();
    if (!bar || bar->isCancelled_) return false;
    bar->isRecording_ = true;
    if (auto recorder = bar->delegate()) recorder->didStartRecordingVoiceAction();
    return true;
  });
}

void XHMessageInputView::holdDownButtonTouchUpOutside() {
  // Each of the four release and drag handlers follows this pattern: before recording has started,
  // the event only marks the press cancelled, so the pending completion refuses to start.
  if (!isRecording_) {
    isCancelled_ = true;
  } else if (auto d = delegate()) {
    d->didCancelRecordingVoiceAction();
  }
}

void XHMessageInputView::holdDownButtonTouchUpInside() {
  if (!isRecording_) {
    isCancelled_ = true;
  } else if (auto d = delegate()) {
    d->didFinishRecoingVoiceAction();
  }
}

void XHMessageInputView::holdDownDragOutside() {
  if (!isRecording_) {
    isCancelled_ = true;
  } else if (auto d = delegate()) {
    d->didDragOutsideAction();
  }
}

void XHMessageInputView::holdDownDragInside() {
  if (!isRecording_) {
    isCancelled_ = true;
  } else if (auto d = delegate()) {
    d->didDragInsideAction();
  }
}

// changeInHeight is added to the current height, so a negative value shrinks the text view.
void XHMessageInputView::adjustTextViewHeightBy(double changeInHeight) {
  auto textView = inputTextView();
  if (!textView) return;
  // The larger of the view's own line count and the count taken from its text decides the insets
  // and scrolling.
  const long lines = std::max(textView->numberOfLinesOfText(), message_input_view::numberOfLines(textView->text()));
  const ui::Rect frame = textView->frame();
  textView->setFrame({frame.x(), frame.y(), frame.width(), frame.height() + changeInHeight});
  // Past 5 lines the content gets 4 points of inset at the top and bottom.
  const double inset = lines > 5 ? 4 : 0;
  textView->setContentInset({inset, 0, inset, 0});
  textView->setScrollEnabled(true);
  if (lines >= 6) {
    const ui::Size content = textView->contentSize();
    // From 6 lines on, the view first scrolls to the bottom of its content.
    textView->setContentOffset({0, content.height - textView->bounds().height()}, true);
    // The line that holds the text's last characters, brought into view.
    const double lineHeight = textView->font().lineHeight();
    // With content 200 high, a bottom inset of 8 and a line height of 20, the rect runs from 172
    // to 192.
    const double bottom = content.height - textView->textContainerInset().bottom;
    textView->scrollRectToVisible({0, std::max(0.0, bottom - lineHeight), textView->bounds().width(), lineHeight},
                                  true);
  }
}

// Only an XHMessageTextView is reported to the delegate. Both mode buttons are deselected so the
// keyboard takes over.
bool XHMessageInputView::textViewShouldBeginEditing(ui::TextView& textView) {
  auto keep = shared_from_this();
  if (auto* input = dynamic_cast<XHMessageTextView*>(&textView)) {
    if (auto d = delegate()) d->inputTextViewWillBeginEditing(*input);
  }
  if (auto face = faceSendButton()) face->setSelected(false);
  if (auto voice = voiceChangeButton()) voice->setSelected(false);
  return true;
}

void XHMessageInputView::textViewDidBeginEditing(ui::TextView& textView) {
  auto keep = shared_from_this();
  textView.becomeFirstResponder();
  if (auto* input = dynamic_cast<XHMessageTextView*>(&textView)) {
    if (auto d = delegate()) d->inputTextViewDidBeginEditing(*input);
  }
}

// Resigning here closes the keyboard once editing ends.
void XHMessageInputView::textViewDidEndEditing(ui::TextView& textView) { textView.resignFirstResponder(); }

bool XHMessageInputView::shouldChangeTextInRange(ui::TextView& textView, ui::TextRange,
                                                 const std::string& replacement) {
  // Only a replacement that is exactly a newline counts as Send, so pasted text containing
  // newlines is still inserted.
  if (replacement == "\n") {
    auto keep = shared_from_this();
    // The Send key sends what stands in the view and types nothing; the chat screen empties it after sending.
    if (auto d = delegate()) d->didSendTextAction(textView.text());
    return false;
  }
  return true;
}
