#pragma once

#include <functional>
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
  // Told on the main thread when the sound has played to its end (never after stop() or pause()). It may drop
  // the last reference to the player.
  using DidFinishPlaying = std::function<void(AudioPlayer& player, bool successfully)>;

  // None, with the reason in `error`, when the file cannot be read or is no sound this player knows.
  static std::shared_ptr<AudioPlayer> withContentsOfFile(const std::string& path, std::string* error = nullptr);
  ~AudioPlayer();

  bool prepareToPlay();
  bool isPrepared() const { return prepared_; }
  // Plays on from the current time (from the beginning once the sound has ended); false when it cannot play.
  // Playing while it plays changes nothing but the count of plays.
  bool play();
  // Holds the current time, so that the next play() goes on from there.
  void pause();
  // Stops playing; like the platform's player, it keeps the current time.
  void stop();
  bool isPlaying() const { return playing_; }
  double duration() const { return info_.duration; }
  // Seconds into the sound; back to 0 once it has played to its end.
  double currentTime() const;
  void setDidFinishPlaying(DidFinishPlaying block) { didFinish_ = std::move(block); }
  // How often play() was asked to play the sound.
  int plays() const { return plays_; }

 private:
  explicit AudioPlayer(SoundInfo info) : info_(info) {}
  // Where the sound stands at the process clock's `now`, for a playing player.
  double positionAt(TimePoint now) const;
  void finish();

  SoundInfo info_;
  bool prepared_ = false;
  bool playing_ = false;
  int plays_ = 0;
  double position_ = 0;  // seconds, while not playing; where playing began, while playing
  TimePoint startedAt_{};
  TaskHandle end_;
  DidFinishPlaying didFinish_;
};

}  // namespace platform::media
