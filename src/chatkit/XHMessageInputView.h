// The bar at the bottom of every chat screen: a growing text view whose Send key sends, a voice button that
// swaps typing for a hold-to-talk button, a multimedia button and a face button. It lays itself out, once each
// time it is added to a superview, from its three switches and its style (set them before adding it), turns
// taps and the touches on the hold-to-talk button into calls of its delegate, and grows its text view when the
// chat screen asks. It records nothing itself: the chat screen is its delegate, places it and resizes it.
//
// Two modes: typing (text view shown, hold-to-talk hidden, voice button not selected) and voice (the opposite,
// with the typed text parked in inputedText until typing comes back). One hold-to-talk touch runs: down
// (both flags cleared, the delegate asked to prepare) → recording (the delegate's preparation answered and the
// touch was still going: isRecording) → lifted inside (finish) or outside (cancel). A lift or a slide across
// the edge before recording began only marks the touch cancelled, and the preparation then answers no.
// Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "chatkit/XHMessageTextView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextView.h"

enum XHMessageInputViewStyle : long {
  XHMessageInputViewStyleClassic = 0,
  XHMessageInputViewStyleFlat = 1,
};

// What the bar reports. Every method but the first two has a default that does nothing; a delegate that does
// not prepare recordings never starts one.
class XHMessageInputViewDelegate {
 public:
  virtual ~XHMessageInputViewDelegate() = default;
  virtual void inputTextViewDidBeginEditing(XHMessageTextView& textView) = 0;
  virtual void inputTextViewWillBeginEditing(XHMessageTextView& textView) = 0;
  // The voice button was tapped; true: voice mode is on now.
  virtual void didChangeSendVoiceAction(bool /*changed*/) {}
  // The Send key: the whole text as it stands, untrimmed, possibly empty.
  virtual void didSendTextAction(const std::string& /*text*/) {}
  virtual void didSelectedMultipleMediaAction() {}
  // A finger went down on the hold-to-talk button: prepare a recorder, then call `completion`, which answers
  // whether recording goes ahead (no once the touch has ended or the bar has gone). Call it on the main thread.
  virtual void prepareRecordingVoiceActionWithCompletion(std::function<bool()> /*completion*/) {}
  virtual void didStartRecordingVoiceAction() {}
  // The finger was lifted outside the button, or inside it, during recording.
  virtual void didCancelRecordingVoiceAction() {}
  virtual void didFinishRecoingVoiceAction() {}
  // The finger left the button, or came back onto it, during recording.
  virtual void didDragOutsideAction() {}
  virtual void didDragInsideAction() {}
  // The face button was tapped; true: it is selected now.
  virtual void didSendFaceAction(bool /*sendFace*/) {}
};

class XHMessageInputView : public ui::ImageView, public ui::TextViewDelegate {
 public:
  // Accessibility identifiers of the bar's parts, for tests and the `velmo` program.
  static constexpr const char* kVoiceButtonId = "inputBar.voice";
  static constexpr const char* kFaceButtonId = "inputBar.face";
  static constexpr const char* kMultiMediaButtonId = "inputBar.multiMedia";
  static constexpr const char* kTextViewId = "inputBar.text";
  static constexpr const char* kHoldDownButtonId = "inputBar.holdToTalk";

  explicit XHMessageInputView(ui::Rect frame = {});
  ~XHMessageInputView() override;

  // The one-line text view's height and every button's side: 36.
  static double textViewLineHeight() { return 36; }
  // The lines the chat screen lets the text view grow to (3 on a phone, 8 on a pad), and that height plus a
  // line; the bar itself does not use them.
  static long maxLines();
  static double maxHeight();

  std::shared_ptr<XHMessageInputViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<XHMessageInputViewDelegate>& delegate) { delegate_ = delegate; }
  // Null before the bar is built; the bar's subviews keep the parts alive. A part its switch leaves out stays
  // null.
  std::shared_ptr<XHMessageTextView> inputTextView() const { return inputTextView_.lock(); }
  std::shared_ptr<ui::Button> voiceChangeButton() const { return voiceChangeButton_.lock(); }
  std::shared_ptr<ui::Button> multiMediaSendButton() const { return multiMediaSendButton_.lock(); }
  std::shared_ptr<ui::Button> faceSendButton() const { return faceSendButton_.lock(); }
  std::shared_ptr<ui::Button> holdDownButton() const { return holdDownButton_.lock(); }

  long messageInputViewStyle() const { return messageInputViewStyle_; }
  void setMessageInputViewStyle(long style) { messageInputViewStyle_ = style; }
  bool allowsSendVoice() const { return allowsSendVoice_; }
  void setAllowsSendVoice(bool allows) { allowsSendVoice_ = allows; }
  bool allowsSendMultiMedia() const { return allowsSendMultiMedia_; }
  void setAllowsSendMultiMedia(bool allows) { allowsSendMultiMedia_ = allows; }
  bool allowsSendFace() const { return allowsSendFace_; }
  void setAllowsSendFace(bool allows) { allowsSendFace_ = allows; }

  bool isCancelled() const { return isCancelled_; }
  void setIsCancelled(bool cancelled) { isCancelled_ = cancelled; }
  bool isRecording() const { return isRecording_; }
  void setIsRecording(bool recording) { isRecording_ = recording; }
  const std::string& inputedText() const { return inputedText_; }
  void setInputedText(std::string text) { inputedText_ = std::move(text); }

  // Grows (or, negative, shrinks) the text view's height by `changeInHeight`, keeping its origin and width; past
  // five lines it leaves 4 points above and below the text and scrolls to the text's end.
  void adjustTextViewHeightBy(double changeInHeight);

  // --- The text view's delegate.
  bool textViewShouldBeginEditing(ui::TextView& textView) override;
  void textViewDidBeginEditing(ui::TextView& textView) override;
  void textViewDidEndEditing(ui::TextView& textView) override;
  bool shouldChangeTextInRange(ui::TextView& textView, ui::TextRange range, const std::string& replacement) override;

 protected:
  void didMoveToSuperview() override;

 private:
  void setup();
  void setupMessageInputViewBarWithStyle(long style);
  static std::shared_ptr<ui::Button> createButtonWithImage(const char* image, const char* highlightedImage);
  void messageStyleButtonClicked(ui::Control& sender);
  void holdDownButtonTouchDown();
  void holdDownButtonTouchUpOutside();
  void holdDownButtonTouchUpInside();
  void holdDownDragOutside();
  void holdDownDragInside();

  std::weak_ptr<XHMessageInputViewDelegate> delegate_;
  std::weak_ptr<XHMessageTextView> inputTextView_;
  long messageInputViewStyle_ = XHMessageInputViewStyleFlat;
  bool allowsSendVoice_ = true;
  bool allowsSendMultiMedia_ = true;
  bool allowsSendFace_ = true;
  std::weak_ptr<ui::Button> voiceChangeButton_;
  std::weak_ptr<ui::Button> multiMediaSendButton_;
  std::weak_ptr<ui::Button> faceSendButton_;
  std::weak_ptr<ui::Button> holdDownButton_;
  bool isCancelled_ = false;
  bool isRecording_ = false;
  std::string inputedText_;
  // The superview the bar was last built in: moving within it (a reorder) is no new addition.
  std::weak_ptr<ui::View> builtIn_;
};
