/*
 * Keeps the app's hosted-backend settings and usage counts for the process. A single mutex guards
 * every field, each call locks it for its whole body, and getters return copies.
 */
#include "platform/backend/HostedBackend.h"

#include "platform/runtime/Process.h"

namespace platform::backend {

// One instance per Process, since the constructor is private and Process is its friend.
HostedBackend& HostedBackend::shared() { return Process::current().singleton<HostedBackend>(); }

void HostedBackend::setApplicationId(std::string applicationId, std::string clientKey) {
  std::lock_guard lock(mutex_);
  applicationId_ = std::move(applicationId);
  clientKey_ = std::move(clientKey);
}

bool HostedBackend::isConfigured() const {
  std::lock_guard lock(mutex_);
  // Configured only when both the application id and the client key are non-empty.
  return !applicationId_.empty() && !clientKey_.empty();
}

void HostedBackend::setAnalyticsEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  analytics_ = enabled;
}

void HostedBackend::setCrashReportsEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  crashReports_ = enabled;
}

void HostedBackend::setChannel(std::string channel) {
  std::lock_guard lock(mutex_);
  channel_ = std::move(channel);
}

// Counted only while analytics is on. Opens recorded before setAnalyticsEnabled(true) are dropped,
// not held back.
void HostedBackend::trackAppOpened() {
  std::lock_guard lock(mutex_);
  if (analytics_) ++appOpens_;
}

// Same rule as trackAppOpened: events are kept in call order only while analytics is on.
void HostedBackend::trackEvent(std::string name) {
  std::lock_guard lock(mutex_);
  if (analytics_) events_.push_back(std::move(name));
}

bool HostedBackend::analyticsEnabled() const {
  std::lock_guard lock(mutex_);
  return analytics_;
}

bool HostedBackend::crashReportsEnabled() const {
  std::lock_guard lock(mutex_);
  return crashReports_;
}

std::string HostedBackend::channel() const {
  std::lock_guard lock(mutex_);
  return channel_;
}

int HostedBackend::appOpens() const {
  std::lock_guard lock(mutex_);
  return appOpens_;
}

// Returns a copy, so callers can read it without holding the lock.
std::vector<std::string> HostedBackend::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

}  // namespace platform::backend
