/*
 * Keeps the process's audio session behind one mutex. Each setter first checks the standing
 * refusal and leaves the state untouched while one is set. The queries work out the output route
 * and whether recording is possible from the category and the active flag together.
 */
#include "platform/media/AudioSession.h"

#include "platform/runtime/Process.h"

namespace platform::media {

AudioSession& AudioSession::sharedInstance() { return Process::current().singleton<AudioSession>(); }

bool AudioSession::setCategory(AudioSessionCategory category, std::string* error) {
  std::lock_guard lock(mutex_);
  // A refusal blocks category and activation changes alike. The caller's error string is written
  // only when one was passed.
  if (refusal_) {
    if (error) *error = *refusal_;
    return false;
  }
  category_ = category;
  return true;
}

AudioSessionCategory AudioSession::category() const {
  std::lock_guard lock(mutex_);
  return category_;
}

bool AudioSession::setActive(bool active, std::string* error) {
  std::lock_guard lock(mutex_);
  if (refusal_) {
    if (error) *error = *refusal_;
    return false;
  }
  active_ = active;
  return true;
}

bool AudioSession::isActive() const {
  std::lock_guard lock(mutex_);
  return active_;
}

AudioOutputRoute AudioSession::outputRoute() const {
  std::lock_guard lock(mutex_);
  return category_ == AudioSessionCategory::PlayAndRecord ? AudioOutputRoute::Receiver : AudioOutputRoute::Speaker;
}

bool AudioSession::canRecord() const {
  std::lock_guard lock(mutex_);
  // Both parts are needed: a PlayAndRecord session that is not active still cannot record.
  return active_ && category_ == AudioSessionCategory::PlayAndRecord;
}

void AudioSession::refuseChanges(std::optional<std::string> reason) {
  std::lock_guard lock(mutex_);
  refusal_ = std::move(reason);
}

}  // namespace platform::media
