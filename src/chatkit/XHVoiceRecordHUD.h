// The dark rounded square shown over the chat screen while a voice message is recorded: a microphone with a
// level indicator that follows the recorder's level and the hint "SlideToCancel" while the finger stays on the
// hold-to-talk button; a cancel picture over the red hint "ReleaseToCancel" once the finger has left it. It
// fades out when the recording ends or is cancelled. The chat screen makes one per recording, 140 × 140 points.
// Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class XHVoiceRecordHUD : public ui::View {
 public:
  static constexpr double kSide = 140;
  static constexpr double kFadeDuration = 0.3;

  explicit XHVoiceRecordHUD(ui::Rect frame = {0, 0, kSide, kSide});

  double peakPower() const { return peakPower_; }
  // Keeps the level and shows its picture.
  void setPeakPower(double peakPower);
  std::shared_ptr<ui::Label> remindLabel() const { return remindLabel_.lock(); }
  std::shared_ptr<ui::ImageView> microPhoneImageView() const { return microPhoneImageView_.lock(); }
  std::shared_ptr<ui::ImageView> cancelRecordImageView() const { return cancelRecordImageView_.lock(); }
  std::shared_ptr<ui::ImageView> recordingHUDImageView() const { return recordingHUDImageView_.lock(); }

  // Centred in `view` and added to it, in the recording look.
  void startRecordingHUDAtView(const std::shared_ptr<ui::View>& view);
  // The finger is back on the button: the recording look with the clear hint "SlideToCancel".
  void pauseRecord();
  // The finger left the button: the cancel look with the red hint "ReleaseToCancel".
  void resaueRecord();
  void stopRecordCompled(std::function<void(bool finished)> compled);
  void cancelRecordCompled(std::function<void(bool finished)> compled);
  // Fades out over 0.3 s, leaves its superview, then calls the block with whether the fade ran to its end.
  void dismissCompled(std::function<void(bool finished)> compled);
  // Microphone and level shown when recording, the cancel picture otherwise.
  void configRecoding(bool recording);
  void configRecordingHUDImageWithPeakPower(double peakPower);

  // The digit of the level picture "RecordingSignal00<digit>" for a level. Levels in the two gaps of the
  // table take the picture below them and levels outside 0 to 1 the nearest end, so the indicator never
  // goes blank while someone speaks.
  static int levelImageDigit(double peakPower);

 private:
  void setup();

  double peakPower_ = 0;
  std::weak_ptr<ui::Label> remindLabel_;
  std::weak_ptr<ui::ImageView> microPhoneImageView_;
  std::weak_ptr<ui::ImageView> cancelRecordImageView_;
  std::weak_ptr<ui::ImageView> recordingHUDImageView_;
};
