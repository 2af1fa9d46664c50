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

}  // namespace platform::push
