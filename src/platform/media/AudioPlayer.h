#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/RunLoop.h"

namespace platform::media {

// What a sound file holds, read from its header: linear PCM in a CAF or WAV file.
struct SoundInfo {
  double sampleRate = 0;
  int channels = 0;
  int bitsPerSample = 0;
  double duration = 0;  // seconds
};

// Reads the header of a CAF ("caff", linear PCM) or WAV ("RIFF"/"WAVE", PCM) file; none with the reason in
// `why` for anything else or a damaged header. Any thread.
std::optional<SoundInfo> readSoundInfo(std::string_view bytes, std::string* why = nullptr);

// A player of one sound file. No sound comes out of this headless device: playing lasts the sound's duration
// on the process clock, so what the app does while it plays can be seen and tested. Main thread.
class AudioPlayer {
 public:
  // None, with the reason in `error`, when the file cannot be read or is no sound this player knows.
  static std::shared_ptr<AudioPlayer> withContentsOfFile(const std::string& path, std::string* error = nullptr);
  ~AudioPlayer();

  bool prepareToPlay();
  bool isPrepared() const { return prepared_; }
  // Starts from the beginning; false when it cannot play.
  bool play();
  void stop();
  bool isPlaying() const { return playing_; }
  double duration() const { return info_.duration; }
  // How often play() started the sound.
  int plays() const { return plays_; }

 private:
  explicit AudioPlayer(SoundInfo info) : info_(info) {}
  SoundInfo info_;
  bool prepared_ = false;
  bool playing_ = false;
  int plays_ = 0;
  TaskHandle end_;
};

}  // namespace platform::media
