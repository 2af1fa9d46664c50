// The recording side of the chat screens' base: the bar's hold-to-talk button records a voice message into
// Caches while the HUD shows its level; a release on the button converts it to AMR and sends it, a release off
// the button deletes it, and the recorder ends a recording at the time limit with the finger still down. Only a
// logged-in user records: anyone else is sent to the login screen and the recording is dropped. No WAV file
// outlives its recording: once converted (or not), it is removed, and the AMR file belongs to the delegate. A voice
// the phone could not keep, its recording or its AMR file refused by a full disk or the file-size limit, is said
// in words and sent nowhere.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "accounts/LoginViewController.h"
#include "chatkit/XHMessageTableViewController.h"
#include "chatkit/XHVoiceRecordHUD.h"
#include "chatkit/XHVoiceRecordHelper.h"
#include "core/chat/VoiceConverter.h"
#include "core/session/AppDataService.h"
#include "platform/fs/FileManager.h"
#include "platform/intl/DateFormatter.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Console.h"
#include "platform/ui/NavigationController.h"
#include "views/CustomToastView.h"

namespace {

// The local time to the millisecond, in Western digits whatever the device's language: it names files.
std::string voiceFileStamp() {
  platform::intl::DateFormatter formatter("yyyyMMddHHmmssSSS");
  formatter.setLocale("en_US_POSIX");
  return formatter.stringFromDate(platform::currentWallTime());
}

std::weak_ptr<XHMessageTableViewController> weakVoiceScreen(XHMessageTableViewController& screen) {
  return std::static_pointer_cast<XHMessageTableViewController>(screen.shared_from_this());
}

}  // namespace

std::string XHMessageTableViewController::getRecorderPath() {
  // The recorder writes only into a folder that is there, reached through folders: Caches is made again when
  // something else (a link out of the container) took its place while the app ran and was kept aside.
  platform::fs::createDirectories(platform::fs::cachesDirectory());
  return platform::fs::cachesDirectory().string() + "/" + voiceFileStamp() + "-MySound.wav";
}

std::string XHMessageTableViewController::getAmrVoicePath() {
  return platform::fs::cachesDirectory().string() + "/" + voiceFileStamp() + "-MySound.amr";
}

const std::shared_ptr<XHVoiceRecordHelper>& XHMessageTableViewController::voiceRecordHelper() {
  if (!voiceRecordHelper_) {
    isMaxTimeStop_ = false;
    voiceRecordHelper_ = XHVoiceRecordHelper::create();
    auto weak = weakVoiceScreen(*this);
    voiceRecordHelper_->setMaxTimeStopRecorderCompletion([weak] {
      auto self = weak.lock();
      if (!self) return;
      if (auto bar = self->messageInputView()) {
        if (auto button = bar->holdDownButton()) {
          button->setSelected(false);
          button->setHighlighted(false);
        }
      }
      // Sent now, with the finger still down; the release that follows only clears the flag.
      self->isMaxTimeStop_ = true;
      self->finishRecorded();
    });
    voiceRecordHelper_->setPeakPowerForChannel([weak](float level) {
      auto self = weak.lock();
      // A tick that arrives after its recording ended has no HUD left to show it.
      if (self && self->voiceRecordHUD_) self->voiceRecordHUD_->setPeakPower(level);
    });
    voiceRecordHelper_->setMaxRecordTime(kMaxRecordTime);
  }
  return voiceRecordHelper_;
}

const std::shared_ptr<XHVoiceRecordHUD>& XHMessageTableViewController::voiceRecordHUD() {
  if (!voiceRecordHUD_) {
    voiceRecordHUD_ =
        std::make_shared<XHVoiceRecordHUD>(ui::Rect{0, 0, XHVoiceRecordHUD::kSide, XHVoiceRecordHUD::kSide});
  }
  return voiceRecordHUD_;
}

void XHMessageTableViewController::prepareRecordWithCompletion(std::function<bool()> completion) {
  voiceRecordHelper()->prepareRecordingWithPath(getRecorderPath(), std::move(completion));
}

void XHMessageTableViewController::startRecord() {
  voiceRecordHUD()->startRecordingHUDAtView(view());
  voiceRecordHelper()->startRecordingWithStartRecorderCompletion({});
}

void XHMessageTableViewController::finishRecorded() {
  // The HUD leaves with its recording, so that a press during its fade gets a HUD of its own.
  if (auto hud = std::move(voiceRecordHUD_)) hud->stopRecordCompled([hud](bool) {});
  auto weak = weakVoiceScreen(*this);
  // The file and length come as they were at the stop: a press in the same turn of the main loop has the
  // recorder on its own new file before this block runs.
  voiceRecordHelper()->stopRecordingWithStopRecorderCompletion(
      [weak, helper = std::weak_ptr<XHVoiceRecordHelper>(voiceRecordHelper())](
          const XHVoiceRecordHelper::StoppedRecording& recording) {
        const std::string& wavPath = recording.recordPath;
        if (wavPath.empty()) return;
        if (auto self = weak.lock()) {
          const std::string amrPath = getAmrVoicePath();
          const bool amrWasThere = platform::fs::exists(amrPath);
          if (recording.writeError) {
            // A recording the disk cut short holds less than the hold, or nothing readable: never "too short".
            platform::consoleLog("voice not kept: %s", recording.writeError->c_str());
            CustomToastView::toast(kVoiceNotKeptText);
          } else if (VoiceConverter::wavToAmr(wavPath, amrPath) == 0) {
            // The AMR file is the delegate's from here: it keeps it, moves it or removes it.
            self->didSendMessageWithVoice(amrPath, recording.recordDuration);
          } else {
            // Nothing is sent: what the conversion began writing is of no use. A whole recording not even a
            // frame long is too short; a longer one is one whose AMR file the phone could not write.
            if (!amrWasThere) platform::fs::removeItem(amrPath);
            const bool tooShort = recording.recordDuration == "0";
            if (!tooShort) platform::consoleLog("voice not kept: the recording %s was not converted", wavPath.c_str());
            CustomToastView::toast(tooShort ? kVoiceTooShortText : kVoiceNotKeptText);
          }
        }
        // The WAV file only fed the conversion. Names go to the millisecond, so a press that came at once may be
        // recording into this very name: that file is the new recording's.
        auto recorder = helper.lock();
        if (recorder && recorder->hasRecorder() && recorder->recordPath() == wavPath) return;
        platform::fs::removeItem(wavPath);
      });
}

void XHMessageTableViewController::cancelRecord() {
  if (auto hud = std::move(voiceRecordHUD_)) hud->cancelRecordCompled([hud](bool) {});
  voiceRecordHelper()->cancelledDeleteWithCompletion([](std::optional<std::string>) {});
}

void XHMessageTableViewController::pauseRecord() {
  if (voiceRecordHUD_) voiceRecordHUD_->pauseRecord();
}

void XHMessageTableViewController::resumeRecord() {
  if (voiceRecordHUD_) voiceRecordHUD_->resaueRecord();
}

// --- The bar's hold-to-talk button.

void XHMessageTableViewController::prepareRecordingVoiceActionWithCompletion(std::function<bool()> completion) {
  prepareRecordWithCompletion(std::move(completion));
}

void XHMessageTableViewController::didStartRecordingVoiceAction() {
  if (AppDataService::instance().isLogin()) {
    startRecord();
    return;
  }
  // The recorder began while it prepared: it stops and its file goes, so the microphone is not left on behind
  // the login screen. The bar takes the coming release as that of a touch that never recorded.
  voiceRecordHelper()->cancelledDeleteWithCompletion([](std::optional<std::string>) {});
  if (auto bar = messageInputView()) bar->setIsRecording(false);
  auto login = std::make_shared<LoginViewController>();
  login->setShouldJoinGroupChat(true);
  if (auto stack = navigationController()) stack->pushViewController(login, true);
}

void XHMessageTableViewController::didFinishRecoingVoiceAction() {
  if (isMaxTimeStop_) {
    isMaxTimeStop_ = false;
    return;
  }
  finishRecorded();
}

void XHMessageTableViewController::didCancelRecordingVoiceAction() {
  // After a stop at the limit the voice has been sent: a release off the button ends that press too, and deletes
  // nothing.
  if (isMaxTimeStop_) {
    isMaxTimeStop_ = false;
    return;
  }
  cancelRecord();
}

void XHMessageTableViewController::didDragOutsideAction() { resumeRecord(); }

void XHMessageTableViewController::didDragInsideAction() { pauseRecord(); }
