#include "platform/sharing/SharingService.h"

#include "platform/runtime/Process.h"

namespace platform::sharing {

SharingService& SharingService::shared() { return Process::current().singleton<SharingService>(); }

void SharingService::registerApp(std::string appKey) { appKey_ = std::move(appKey); }

void SharingService::connect(PlatformConnection connection) { connections_.push_back(std::move(connection)); }

bool SharingService::handleOpenURL(const std::string& url) const {
  const size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  const std::string scheme = url.substr(0, colon);
  for (const auto& c : connections_) {
    if (c.appKey.empty()) continue;
    switch (c.platform) {
      case SharePlatform::SinaWeibo:
        if (scheme == "wb" + c.appKey) return true;
        break;
      case SharePlatform::QQ:
      case SharePlatform::QZone:
        if (scheme == "tencent" + c.appKey) return true;
        break;
      case SharePlatform::WeChatSession:
        if (scheme == c.appKey) return true;
        break;
    }
  }
  return false;
}

}  // namespace platform::sharing
