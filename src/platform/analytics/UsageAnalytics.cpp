/*
 * Holds the analytics app key and report policy, plus an update dictionary that checkUpdate hands
 * back later. The service counts as started once a non-empty key is given.
 */
#include "platform/analytics/UsageAnalytics.h"

#include "platform/json/Json.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"

namespace platform::analytics {

UsageAnalytics& UsageAnalytics::shared() { return Process::current().singleton<UsageAnalytics>(); }

UsageAnalytics::UsageAnalytics() : updateInfo_(std::make_unique<Json>(Json{{"update", false}})) {}

UsageAnalytics::~UsageAnalytics() = default;

void UsageAnalytics::startWithAppKey(std::string appKey, int reportPolicy, std::string /*channelId*/) {
  appKey_ = std::move(appKey);
  reportPolicy_ = reportPolicy;
}

void UsageAnalytics::checkUpdate(UpdateCallback callback) {
  if (!isStarted() || !callback) return;
  // The info is copied when checkUpdate is called, so a later setUpdateInfo does not change this
  // answer. The callback is never run synchronously.
  Process::current().mainLoop().post([callback = std::move(callback), info = *updateInfo_] { callback(info); });
}

// Any non-object is replaced by an empty object.
void UsageAnalytics::setUpdateInfo(const Json& info) { *updateInfo_ = info.is_object() ? info : Json::object(); }

}  // namespace platform::analytics
