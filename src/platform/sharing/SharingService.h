#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/sharing/ShareItem.h"

namespace platform {
class Process;
}

namespace platform::sharing {

struct PlatformConnection {
  SharePlatform platform;
  std::string appKey;
  std::string appSecret;
  std::string redirectUrl;
};

// The apps of the share targets that their interop libraries look for on the device.
enum class ShareApp { SinaWeibo, WeChat, QQ };

// A share the service was asked to make, as it was asked.
struct ShareRecord {
  SharePlatform platform = SharePlatform::SinaWeibo;
  ShareItem item;
  StatusBarTips tips = StatusBarTips::On;
  // Set for an authorised share.
  std::optional<AuthOptions> auth;
};

// The social-sharing service: the app's key and the targets it connects at launch, the return URLs the
// targets' apps hand back, which it recognises by their schemes, and the shares themselves.
//
// This implementation is headless: no target app or web page is reached. Which target apps the device has is
// set by tests and the program (none at first). A share answers with the reports scripted for it, in order,
// each on the main loop after its delay; without a script, with one successful final report on the next turn of
// the main loop, except that a client share to WeChat or QQ without their app fails as the real service does.
// The result handler is kept until the last report of its share has run. Main thread.
class SharingService {
 public:
  static constexpr int kErrorAppNotInstalled = 100;

  static SharingService& shared();

  void registerApp(std::string appKey);
  const std::string& appKey() const { return appKey_; }
  void connect(PlatformConnection connection);
  const std::vector<PlatformConnection>& connections() const { return connections_; }
  // True when the URL comes back from a connected target: "wb" + Weibo key, "tencent" + QQ id, or the WeChat
  // application id as the scheme.
  bool handleOpenURL(const std::string& url) const;

  // What the targets' interop libraries answer.
  bool isAppInstalled(ShareApp app) const { return installed_.count(app) != 0; }
  void setAppInstalled(ShareApp app, bool installed);

  // A share through the target's own app (or its web page where the app is missing).
  void clientShareContent(ShareItem item, SharePlatform platform, StatusBarTips tips, ShareResultHandler result);
  // A share that first gets the user's authorisation with the target.
  void shareContent(ShareItem item, SharePlatform platform, AuthOptions auth, StatusBarTips tips,
                    ShareResultHandler result);

  // The reports of the next share, whatever its target; each call scripts one more share.
  void scriptNextShare(std::vector<ScriptedShareReport> reports);
  // Every share asked for in this Process, oldest first.
  const std::vector<ShareRecord>& shares() const { return shares_; }

 private:
  friend class platform::Process;
  SharingService() = default;
  void start(ShareRecord record, ShareResultHandler result);

  std::string appKey_;
  std::vector<PlatformConnection> connections_;
  std::set<ShareApp> installed_;
  std::deque<std::vector<ScriptedShareReport>> scripts_;
  std::vector<ShareRecord> shares_;
  int nextStatusId_ = 1;
};

}  // namespace platform::sharing
