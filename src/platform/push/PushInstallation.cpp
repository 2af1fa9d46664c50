/*
 * The one instance lives in the running Process's singleton storage; its constructor is private,
 * and Process is a friend. Every accessor takes the single mutex for one read or write, so each
 * field is always seen whole from any thread. setObject on an existing key replaces its value.
 */
#include "platform/push/PushInstallation.h"

#include "platform/runtime/Process.h"
#include "platform/text/Hex.h"

namespace platform::push {

PushInstallation& PushInstallation::currentInstallation() { return Process::current().singleton<PushInstallation>(); }

std::optional<std::string> PushInstallation::deviceToken() const {
  std::lock_guard lock(mutex_);
  return deviceToken_;
}

void PushInstallation::setDeviceTokenFromData(std::string_view bytes) {
  // The hex conversion runs before the lock is taken, so the lock is held only for the assignment.
  std::string text = hex::lower(bytes);
  std::lock_guard lock(mutex_);
  deviceToken_ = std::move(text);
}

void PushInstallation::setObject(std::string value, std::string key) {
  std::lock_guard lock(mutex_);
  custom_[std::move(key)] = std::move(value);
}

std::optional<std::string> PushInstallation::objectForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = custom_.find(key);
  if (it == custom_.end()) return std::nullopt;
  return it->second;
}

long PushInstallation::badge() const {
  std::lock_guard lock(mutex_);
  return badge_;
}

void PushInstallation::setBadge(long badge) {
  std::lock_guard lock(mutex_);
  badge_ = badge;
}

void PushInstallation::saveEventually() {
  std::lock_guard lock(mutex_);
  // Nothing is sent anywhere: the call only increments the counter that saves() reports.
  ++saves_;
}

int PushInstallation::saves() const {
  std::lock_guard lock(mutex_);
  return saves_;
}

}  // namespace platform::push
