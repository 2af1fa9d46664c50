#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/json/JsonFwd.h"

namespace platform {
class Process;
}

namespace platform::analytics {

// The usage-analytics service with its update check. The update check answers with the update dictionary
// the device was given ("update", "path", "version", "update_log"; by default no update), on the main loop.
// Main thread.
class UsageAnalytics {
 public:
  using UpdateCallback = std::function<void(const platform::Json& info)>;

  static UsageAnalytics& shared();

  void startWithAppKey(std::string appKey, int reportPolicy, std::string channelId);
  bool isStarted() const { return !appKey_.empty(); }
  int reportPolicy() const { return reportPolicy_; }
  // Asks whether a newer version is out; nothing happens before the service was started.
  void checkUpdate(UpdateCallback callback);
  // What the next update checks answer (a JSON object).
  void setUpdateInfo(const platform::Json& info);

  ~UsageAnalytics();

 private:
  friend class platform::Process;
  UsageAnalytics();
  std::string appKey_;
  int reportPolicy_ = 0;
  std::unique_ptr<platform::Json> updateInfo_;
};

}  // namespace platform::analytics
