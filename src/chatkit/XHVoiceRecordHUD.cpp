/*
 * Builds the panel's four subviews, held by the view tree and reached through weak pointers. It
 * then switches between the recording and cancel looks by hiding pictures and changing the hint.
 * setPeakPower maps a level to one of eight level pictures. dismissCompled fades the panel out and
 * detaches it, with the animation's blocks keeping the panel alive until the fade ends.
 */
#include "chatkit/XHVoiceRecordHUD.h"

#include <cmath>
#include <utility>

#include "platform/bundle/Bundle.h"
#include "platform/ui/Image.h"

namespace {

// Looks the key up in the main bundle's "ChatPanelKitString" table.
std::string hudLocalized(const char* key) {
  return platform::Bundle::main().localizedString(key, "", "ChatPanelKitString");
}

// Red at 63% opacity: the hint's background in the cancel look.
const ui::Color kCancelHint{1, 0, 0, 0.63};
// Only the right and bottom margins flex, so each subview keeps its top-left position if the panel
// is resized.
constexpr auto kPinnedTopLeft = ui::AutoresizingMask::FlexibleRightMargin | ui::AutoresizingMask::FlexibleBottomMargin;

std::shared_ptr<ui::ImageView> pictureView(ui::Rect frame, const char* image) {
  auto view = std::make_shared<ui::ImageView>(frame);
  view->setImage(ui::Image::named(image));
  view->setContentMode(ui::ContentMode::ScaleToFill);
  view->setAutoresizingMask(kPinnedTopLeft);
  return view;
}

}  // namespace

XHVoiceRecordHUD::XHVoiceRecordHUD(ui::Rect frame) : View(frame) { setup(); }

void XHVoiceRecordHUD::setup() {
  setBackgroundColor(ui::Color::blackColor().withAlpha(0.7));
  setCornerRadius(10);
  setClipsToBounds(true);
  // The fields hold only weak pointers, and the subviews belong to the view tree. A subview is
  // made only when its field no longer locks, that is, when none exists yet.
  if (!remindLabel_.lock()) {
    auto label = std::make_shared<ui::Label>(ui::Rect{9, 114, 120, 21});
    label->setTextColor(ui::Color::whiteColor());
    label->setFont(ui::Font::systemFont(13));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::clearColor());
    label->setCornerRadius(4);
    label->setClipsToBounds(true);
    label->setText(hudLocalized("SlideToCancel"));
    label->setAutoresizingMask(kPinnedTopLeft);
    addSubview(label);
    remindLabel_ = label;
  }
  if (!microPhoneImageView_.lock()) {
    auto view = pictureView({27, 8, 50, 99}, "RecordingBkg");
    addSubview(view);
    microPhoneImageView_ = view;
  }
  if (!recordingHUDImageView_.lock()) {
    auto view = pictureView({82, 34, 18, 61}, "RecordingSignal001");
    addSubview(view);
    recordingHUDImageView_ = view;
  }
  if (!cancelRecordImageView_.lock()) {
    // Starts hidden because the panel opens in the recording look; configRecoding(false) shows it.
    auto view = pictureView({19, 7, 100, 100}, "RecordCancel");
    view->setHidden(true);
    addSubview(view);
    cancelRecordImageView_ = view;
  }
}

void XHVoiceRecordHUD::startRecordingHUDAtView(const std::shared_ptr<ui::View>& view) {
  if (!view) return;
  const ui::Rect frame = view->frame();
  // Half the frame's width and height: the middle of `view` in its subviews' coordinates, not its
  // position in its own superview.
  setCenter({frame.size.width / 2, frame.size.height / 2});
  // shared_from_this needs the panel to be owned by a shared_ptr already, so a panel not made that
  // way cannot be started.
  view->addSubview(std::static_pointer_cast<View>(shared_from_this()));
  configRecoding(true);
}

void XHVoiceRecordHUD::pauseRecord() {
  configRecoding(true);
  if (auto label = remindLabel()) {
    label->setBackgroundColor(ui::Color::clearColor());
    label->setText(hudLocalized("SlideToCancel"));
  }
}

void XHVoiceRecordHUD::resaueRecord() {
  configRecoding(false);
  if (auto label = remindLabel()) {
    label->setBackgroundColor(kCancelHint);
    label->setText(hudLocalized("ReleaseToCancel"));
  }
}

void XHVoiceRecordHUD::stopRecordCompled(std::function<void(bool)> compled) { dismissCompled(std::move(compled)); }

void XHVoiceRecordHUD::cancelRecordCompled(std::function<void(bool)> compled) { dismissCompled(std::move(compled)); }

void XHVoiceRecordHUD::dismissCompled(std::function<void(bool)> compled) {
  // The strong copy captured by both blocks keeps the panel alive until the fade ends, even after
  // the caller and the superview let it go.
  auto self = std::static_pointer_cast<XHVoiceRecordHUD>(shared_from_this());
  View::animate(
      kFadeDuration, [self] { self->setAlpha(0); },
      [self, compled = std::move(compled)](bool finished) {
        self->removeFromSuperview();
        if (compled) compled(finished);
      });
}

void XHVoiceRecordHUD::configRecoding(bool recording) {
  if (auto view = microPhoneImageView()) view->setHidden(!recording);
  if (auto view = recordingHUDImageView()) view->setHidden(!recording);
  if (auto view = cancelRecordImageView()) view->setHidden(recording);
}

void XHVoiceRecordHUD::setPeakPower(double peakPower) {
  peakPower_ = peakPower;
  configRecordingHUDImageWithPeakPower(peakPower);
}

// Each threshold is an inclusive upper bound: 0.1 gives 1, 0.25 gives 2, 0.45 gives 4, and
// anything above 0.9 gives 8. NaN and negative levels count as silence.
int XHVoiceRecordHUD::levelImageDigit(double peakPower) {
  if (std::isnan(peakPower) || peakPower <= 0.1) return 1;
  if (peakPower <= 0.3) return 2;  // (0.2, 0.3] is a gap of the table: the picture below it
  if (peakPower <= 0.4) return 3;
  if (peakPower <= 0.5) return 4;
  if (peakPower <= 0.7) return 5;  // (0.6, 0.7] likewise
  if (peakPower <= 0.8) return 6;
  if (peakPower <= 0.9) return 7;
  return 8;
}

void XHVoiceRecordHUD::configRecordingHUDImageWithPeakPower(double peakPower) {
  if (auto view = recordingHUDImageView()) {
    // Builds "RecordingSignal001" through "RecordingSignal008"; the digit is always between 1 and
    // 8, so a single digit follows "00".
    view->setImage(ui::Image::named("RecordingSignal00" + std::to_string(levelImageDigit(peakPower))));
  }
}
