#pragma once

#include <string>
#include <vector>

namespace platform {
class Process;
}

namespace platform::sharing {

// The share targets the sharing service connects, with the platform numbers the app's share results use.
enum class SharePlatform { SinaWeibo = 1, QZone = 6, WeChatSession = 22, QQ = 24 };

struct PlatformConnection {
  SharePlatform platform;
  std::string appKey;
  std::string appSecret;
  std::string redirectUrl;
};

// The social-sharing service: the app's key and the targets it connects at launch, and the return URLs the
// targets' apps hand back, which it recognises by their schemes. Main thread.
class SharingService {
 public:
  static SharingService& shared();

  void registerApp(std::string appKey);
  const std::string& appKey() const { return appKey_; }
  void connect(PlatformConnection connection);
  const std::vector<PlatformConnection>& connections() const { return connections_; }
  // True when the URL comes back from a connected target: "wb" + Weibo key, "tencent" + QQ id, or the WeChat
  // application id as the scheme.
  bool handleOpenURL(const std::string& url) const;

 private:
  friend class platform::Process;
  SharingService() = default;
  std::string appKey_;
  std::vector<PlatformConnection> connections_;
};

}  // namespace platform::sharing
