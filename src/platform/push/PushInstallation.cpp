#include "platform/push/PushInstallation.h"

#include "platform/runtime/Process.h"

namespace platform::push {

PushInstallation& PushInstallation::currentInstallation() { return Process::current().singleton<PushInstallation>(); }

std::optional<std::string> PushInstallation::deviceToken() const {
  std::lock_guard lock(mutex_);
  return deviceToken_;
}

void PushInstallation::setDeviceTokenFromData(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    text += kHex[c >> 4];
    text += kHex[c & 0x0F];
  }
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
  ++saves_;
}

int PushInstallation::saves() const {
  std::lock_guard lock(mutex_);
  return saves_;
}

}  // namespace platform::push
