// The one player of voice messages in the process. It plays a file by path; a file that is not WAV (the chat's
// voice files are AMR-NB) is first converted into a new WAV copy in Caches, and that copy is played and removed
// once its playback is over. While it plays it watches the proximity sensor, so that holding the phone to the
// ear moves the sound to the earpiece, and it tells one delegate when playback begins, pauses and stops.
// Main thread. The conversion runs on the helper's voice queue, so that a long voice message never holds the
// screen: playback begins on the main thread once its copy is ready, unless a stop or another file came first.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/AudioPlayer.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/IndexPath.h"

namespace platform {
class Device;
class Process;
namespace dispatch {
class SerialQueue;
}
}  // namespace platform

// Each method does nothing unless overridden, and each is given the helper's player, which may be none.
class XHAudioPlayerHelperDelegate {
 public:
  virtual ~XHAudioPlayerHelperDelegate() = default;
  // Playback was started or resumed.
  virtual void didAudioPlayerBeginPlay(const std::shared_ptr<platform::media::AudioPlayer>& /*audioPlayer*/) {}
  // Playback was stopped or ended, or the file could not be made playable.
  virtual void didAudioPlayerStopPlay(const std::shared_ptr<platform::media::AudioPlayer>& /*audioPlayer*/) {}
  virtual void didAudioPlayerPausePlay(const std::shared_ptr<platform::media::AudioPlayer>& /*audioPlayer*/) {}
};

class XHAudioPlayerHelper {
 public:
  // The current Process's player, made once whichever thread asks first.
  static XHAudioPlayerHelper& shareInstance();
  ~XHAudioPlayerHelper();
  XHAudioPlayerHelper(const XHAudioPlayerHelper&) = delete;
  XHAudioPlayerHelper& operator=(const XHAudioPlayerHelper&) = delete;

  // The player of the current or last file: kept after a stop, replaced for another file.
  const std::shared_ptr<platform::media::AudioPlayer>& player() const { return player_; }
  void setPlayer(std::shared_ptr<platform::media::AudioPlayer> player) { player_ = std::move(player); }
  // The path last asked for, as the caller gave it (before any conversion); empty after a stop.
  const std::string& playingFileName() const { return playingFileName_; }
  void setPlayingFileName(std::string name) { playingFileName_ = std::move(name); }
  // Not kept alive by the helper.
  std::shared_ptr<XHAudioPlayerHelperDelegate> playDelegate() const { return playDelegate_.lock(); }
  // Changes nothing for the current delegate; none stops playback, which the delegate let go hears nothing of.
  void setPlayDelegate(const std::shared_ptr<XHAudioPlayerHelperDelegate>& playDelegate);
  const std::optional<ui::IndexPath>& playingIndexPathInFeedList() const { return playingIndexPath_; }
  void setPlayingIndexPathInFeedList(std::optional<ui::IndexPath> indexPath) { playingIndexPath_ = indexPath; }
  // Where the copy of the file now loaded was converted to; empty when the file was played as it is.
  const std::string& playbackCopyPath() const { return playbackCopy_; }

  // true: playAudioWithFileName; false: pausePlayingAudio.
  void managerAudioWithFileName(const std::string& path, bool toPlay);
  // The same path as last asked for resumes (or, while its copy is being made, goes on waiting for it); another
  // path stops the current playback without telling the delegate and plays the new file from its start, at once
  // for a WAV file and otherwise once its copy is made. Nothing for an empty path.
  void playAudioWithFileName(const std::string& path);
  void pausePlayingAudio();
  void stopAudio();
  bool isPlaying() const;
  // Whether a file's copy is being made for playback.
  bool isConverting() const { return converting_ > 0; }

  // The player's end: a stop, which the delegate hears twice.
  void audioPlayerDidFinishPlaying(platform::media::AudioPlayer& player, bool successfully);
  // On: watches the proximity sensor (monitoring stays on); off: stops watching and monitoring. Nothing on a
  // device without the sensor.
  void changeProximityMonitorEnableState(bool enable);
  // Near the ear: the earpiece; away: the loudspeaker, and no more monitoring unless something plays.
  void sensorStateChange();

 private:
  friend class platform::Process;
  XHAudioPlayerHelper();

  void removePlaybackCopy();
  // Makes a player of the file, starts it and tells the delegate.
  void startPlaying(const std::string& playable);
  // The converted copy of a request (`request` as counted by requests_) has come back to the main thread.
  void convertedForPlaying(uint64_t request, const std::string& copy, bool converted);
  template <class Event>
  void tell(Event event);

  platform::Device& device_;
  std::shared_ptr<platform::media::AudioPlayer> player_;
  std::string playingFileName_;
  std::weak_ptr<XHAudioPlayerHelperDelegate> playDelegate_;
  std::optional<ui::IndexPath> playingIndexPath_;
  std::string playbackCopy_;
  platform::ObserverToken proximityObserver_;
  // Counts what ends a waiting conversion: each request, stop and pause; a copy made for an older count is
  // thrown away.
  uint64_t requests_ = 0;
  int converting_ = 0;
  // The copy the newest request waits for.
  std::string pendingCopy_;
  // Lets the voice queue's answer find the helper only while it lives.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::unique_ptr<platform::dispatch::SerialQueue> voiceQueue_;
};
