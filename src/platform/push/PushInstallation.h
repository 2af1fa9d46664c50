#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Process;
}

namespace platform::push {

// The hosted backend's push installation of this device: it holds the push device token once the system
// has handed one over. Any thread.
class PushInstallation {
 public:
  static PushInstallation& currentInstallation();

  // The token as lower-case hex text; none before the system gave one.
  std::optional<std::string> deviceToken() const;
  // The token as the system hands it over, in bytes.
  void setDeviceTokenFromData(std::string_view bytes);

 private:
  friend class platform::Process;
  PushInstallation() = default;
  mutable std::mutex mutex_;
  std::optional<std::string> deviceToken_;
};

}  // namespace platform::push
