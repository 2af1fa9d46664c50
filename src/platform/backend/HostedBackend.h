#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace platform {
class Process;
}

namespace platform::backend {

// The hosted backend service as the app configures it at launch: its application keys, analytics and crash
// reports, app-open tracking and named events. This in-process stand-in keeps what it was told so the program
// and tests can see it; nothing leaves the device. Any thread.
class HostedBackend {
 public:
  static HostedBackend& shared();

  void setApplicationId(std::string applicationId, std::string clientKey);
  bool isConfigured() const;
  void setAnalyticsEnabled(bool enabled);
  void setCrashReportsEnabled(bool enabled);
  void setChannel(std::string channel);
  // An app open, from a launch or from an opened push.
  void trackAppOpened();
  void trackEvent(std::string name);

  bool analyticsEnabled() const;
  bool crashReportsEnabled() const;
  std::string channel() const;
  int appOpens() const;
  std::vector<std::string> events() const;

 private:
  friend class platform::Process;
  HostedBackend() = default;
  mutable std::mutex mutex_;
  std::string applicationId_;
  std::string clientKey_;
  bool analytics_ = false;
  bool crashReports_ = false;
  std::string channel_;
  int appOpens_ = 0;
  std::vector<std::string> events_;
};

}  // namespace platform::backend
