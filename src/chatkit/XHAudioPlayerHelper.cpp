#include "chatkit/XHAudioPlayerHelper.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "chatkit/XHVoiceCommonHelper.h"
#include "core/chat/VoiceConverter.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/media/AudioSession.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/SerialQueue.h"

namespace {

namespace media = platform::media;

bool isWav(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return extension == "WAV";
}

void setCategory(media::AudioSessionCategory category) {
  // The sound goes where it can; a refused change leaves it where it was.
  media::AudioSession::sharedInstance().setCategory(category);
}

}  // namespace

XHAudioPlayerHelper& XHAudioPlayerHelper::shareInstance() {
  return platform::Process::current().singleton<XHAudioPlayerHelper>();
}

XHAudioPlayerHelper::XHAudioPlayerHelper()
    : device_(platform::Device::current()),
      voiceQueue_(std::make_unique<platform::dispatch::SerialQueue>("XHAudioPlayerHelper")) {
  changeProximityMonitorEnableState(true);
  // Watching from now on, but the sensor only comes on when something plays.
  device_.setProximityMonitoringEnabled(false);
}

XHAudioPlayerHelper::~XHAudioPlayerHelper() {
  // As changeProximityMonitorEnableState(false), without turning the sensor on first: nothing may be heard of
  // it while the process ends.
  proximityObserver_.reset();
  device_.setProximityMonitoringEnabled(false);
  if (player_) player_->setDidFinishPlaying(nullptr);
  removePlaybackCopy();
  // A copy still being made is removed by its own answer, which finds the helper gone.
  alive_.reset();
}

template <class Event>
void XHAudioPlayerHelper::tell(Event event) {
  if (auto delegate = playDelegate_.lock()) ((*delegate).*event)(player_);
}

void XHAudioPlayerHelper::setPlayDelegate(const std::shared_ptr<XHAudioPlayerHelperDelegate>& playDelegate) {
  const std::weak_ptr<XHAudioPlayerHelperDelegate> given = playDelegate;
  const bool same = !given.owner_before(playDelegate_) && !playDelegate_.owner_before(given);
  if (same) return;
  playDelegate_ = given;
  if (!playDelegate) stopAudio();
}

void XHAudioPlayerHelper::managerAudioWithFileName(const std::string& path, bool toPlay) {
  if (toPlay) {
    playAudioWithFileName(path);
  } else {
    pausePlayingAudio();
  }
}

void XHAudioPlayerHelper::playAudioWithFileName(const std::string& path) {
  if (path.empty()) return;
  setCategory(media::AudioSessionCategory::Playback);
  if (!playingFileName_.empty() && playingFileName_ == path) {
    // While its copy is still being made there is no player yet: the copy starts it when it is ready.
    if (player_) {
      player_->play();
      device_.setProximityMonitoringEnabled(true);
      tell(&XHAudioPlayerHelperDelegate::didAudioPlayerBeginPlay);
    }
    return;
  }

  ++requests_;
  pendingCopy_.clear();
  if (player_) {
    player_->setDidFinishPlaying(nullptr);
    player_->stop();
    player_.reset();
  }
  removePlaybackCopy();
  playingFileName_ = path;
  if (isWav(path)) {
    startPlaying(path);
    return;
  }
  const std::string copy = XHVoiceCommonHelper::getCacheDirectoryForPlaying();
  pendingCopy_ = copy;
  ++converting_;
  std::weak_ptr<int> alive = alive_;
  voiceQueue_->async([this, alive, request = requests_, path, copy] {
    const bool converted = VoiceConverter::amrToWav(path, copy) == 0;
    platform::dispatch::main().async([this, alive, request, copy, converted] {
      // The helper and its answers live on the main thread: it cannot end while this runs.
      if (alive.lock()) {
        convertedForPlaying(request, copy, converted);
      } else {
        platform::fs::removeItem(copy);
      }
    });
  });
}

void XHAudioPlayerHelper::convertedForPlaying(uint64_t request, const std::string& copy, bool converted) {
  --converting_;
  if (request != requests_) {
    // Stopped, or another file asked for, while it was converted. Copies are named to the millisecond, so the
    // newer request's copy may have the same name: that one stays.
    if (copy != pendingCopy_ && copy != playbackCopy_) platform::fs::removeItem(copy);
    return;
  }
  pendingCopy_.clear();
  if (!converted) {
    platform::fs::removeItem(copy);
    // Forgotten as well, so that asking for this file or the last one again tries afresh instead of
    // "resuming" a player that is gone.
    playingFileName_.clear();
    tell(&XHAudioPlayerHelperDelegate::didAudioPlayerStopPlay);
    return;
  }
  playbackCopy_ = copy;
  startPlaying(copy);
}

void XHAudioPlayerHelper::startPlaying(const std::string& playable) {
  player_ = media::AudioPlayer::withContentsOfFile(playable);
  if (!player_) {
    // Nothing will sound, and nothing would ever end it: the delegate hears a stop rather than a beginning.
    removePlaybackCopy();
    playingFileName_.clear();
    tell(&XHAudioPlayerHelperDelegate::didAudioPlayerStopPlay);
    return;
  }
  player_->setDidFinishPlaying(
      [this](media::AudioPlayer& player, bool successfully) { audioPlayerDidFinishPlaying(player, successfully); });
  player_->play();
  device_.setProximityMonitoringEnabled(true);
  tell(&XHAudioPlayerHelperDelegate::didAudioPlayerBeginPlay);
}

void XHAudioPlayerHelper::pausePlayingAudio() {
  if (!player_) {
    // A file whose copy is still being made does not begin when it is ready; asked for again, it starts afresh.
    if (converting_ > 0 && !pendingCopy_.empty()) {
      ++requests_;
      pendingCopy_.clear();
      playingFileName_.clear();
    }
    return;
  }
  player_->pause();
  tell(&XHAudioPlayerHelperDelegate::didAudioPlayerPausePlay);
}

void XHAudioPlayerHelper::stopAudio() {
  ++requests_;
  pendingCopy_.clear();
  playingFileName_.clear();
  playingIndexPath_.reset();
  if (player_ && player_->isPlaying()) player_->stop();
  device_.setProximityMonitoringEnabled(false);
  removePlaybackCopy();
  tell(&XHAudioPlayerHelperDelegate::didAudioPlayerStopPlay);
}

bool XHAudioPlayerHelper::isPlaying() const { return player_ && player_->isPlaying(); }

void XHAudioPlayerHelper::audioPlayerDidFinishPlaying(media::AudioPlayer&, bool) {
  stopAudio();
  tell(&XHAudioPlayerHelperDelegate::didAudioPlayerStopPlay);
}

void XHAudioPlayerHelper::changeProximityMonitorEnableState(bool enable) {
  device_.setProximityMonitoringEnabled(true);
  if (!device_.isProximityMonitoringEnabled()) return;  // no sensor
  if (enable) {
    proximityObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::Device::kProximityStateDidChange, [this](const platform::Notification&) { sensorStateChange(); });
  } else {
    proximityObserver_.reset();
    device_.setProximityMonitoringEnabled(false);
  }
}

void XHAudioPlayerHelper::sensorStateChange() {
  if (device_.proximityState()) {
    setCategory(media::AudioSessionCategory::PlayAndRecord);
  } else {
    setCategory(media::AudioSessionCategory::Playback);
    if (!isPlaying()) device_.setProximityMonitoringEnabled(false);
  }
}

void XHAudioPlayerHelper::removePlaybackCopy() {
  if (playbackCopy_.empty()) return;
  platform::fs::removeItem(playbackCopy_);
  playbackCopy_.clear();
}
