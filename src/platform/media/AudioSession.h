// The app's audio session: what the app means to do with sound, which decides where sound goes and whether the
// microphone may be used, and whether the app holds the audio hardware. One per Process. Any thread.
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace platform {
class Process;
}

namespace platform::media {

enum class AudioSessionCategory {
  SoloAmbient,    // the platform's default: sound from the loudspeaker, no recording
  Playback,       // the loudspeaker
  PlayAndRecord,  // the earpiece, with the microphone open
};

enum class AudioOutputRoute { Speaker, Receiver };

class AudioSession {
 public:
  static AudioSession& sharedInstance();

  // False, with the reason in `error`, while the session refuses changes (refuseChanges()).
  bool setCategory(AudioSessionCategory category, std::string* error = nullptr);
  AudioSessionCategory category() const;
  // False, with the reason in `error`, while the session refuses changes.
  bool setActive(bool active, std::string* error = nullptr);
  bool isActive() const;
  // Where sound goes now: the earpiece while the category records, else the loudspeaker.
  AudioOutputRoute outputRoute() const;
  // Whether recording can be done at all now: an active session in the recording category.
  bool canRecord() const;

  // What the device does when another app holds the audio (a call in progress): from now on every change
  // fails with `reason`; none takes the refusal back. For tests and the program's device.
  void refuseChanges(std::optional<std::string> reason);

 private:
  friend class platform::Process;
  AudioSession() = default;

  mutable std::mutex mutex_;
  AudioSessionCategory category_ = AudioSessionCategory::SoloAmbient;
  bool active_ = false;
  std::optional<std::string> refusal_;
};

}  // namespace platform::media
