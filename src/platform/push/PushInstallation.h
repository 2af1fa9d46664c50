#pragma once

#include <map>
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
  // The app's own keys on the installation.
  void setObject(std::string value, std::string key);
  std::optional<std::string> objectForKey(const std::string& key) const;
  long badge() const;
  void setBadge(long badge);
  // Asks the service to store the installation when it can; this stand-in counts the requests.
  void saveEventually();
  int saves() const;

 private:
  friend class platform::Process;
  PushInstallation() = default;
  mutable std::mutex mutex_;
  std::optional<std::string> deviceToken_;
  std::map<std::string, std::string> custom_;
  long badge_ = 0;
  int saves_ = 0;
};

}  // namespace platform::push
