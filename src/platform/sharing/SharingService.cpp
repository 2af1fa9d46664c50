/*
 * Resolves share items' per-target parts, loads share images, recognises return URLs and runs the
 * headless share flow. Each share becomes a PendingShare that deliverNext walks through. A report
 * is posted on the main loop after its delay, and the next report is posted only after that one
 * has run, so reports arrive in order and their delays add up.
 */
#include "platform/sharing/SharingService.h"

#include <memory>

#include "platform/runtime/Process.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageCodec.h"

namespace platform::sharing {

namespace {

// One share's reports still to come, and the handler that hears them.
struct PendingShare {
  SharePlatform platform;
  std::vector<ScriptedShareReport> reports;
  // Index of the next report to run; it advances when a report runs, not when one is scheduled.
  size_t next = 0;
  ShareResultHandler handler;
  // Taken from a counter, as "status-1", "status-2", …; it is carried in the info of each success
  // report.
  std::string statusId;
};

void deliverNext(const std::shared_ptr<PendingShare>& pending) {
  if (pending->next >= pending->reports.size()) return;
  const auto delay = pending->reports[pending->next].delay;
  // The lambda holds the shared_ptr, so the PendingShare outlives start's own copy until its last
  // report has run.
  Process::current().mainLoop().postAfter(delay, [pending] {
    const ScriptedShareReport& report = pending->reports[pending->next++];
    std::shared_ptr<const ShareStatusInfo> info;
    // Only a success report carries status info, and an error object is made only when the script
    // set one.
    if (report.state == kShareStateSuccess) {
      info = std::make_shared<ShareStatusInfo>(ShareStatusInfo{pending->platform, pending->statusId});
    }
    std::shared_ptr<const ShareError> error;
    if (report.error) error = std::make_shared<ShareError>(*report.error);
    if (pending->handler) pending->handler(pending->platform, report.state, info, error, report.end);
    if (pending->next < pending->reports.size()) {
      deliverNext(pending);
    } else {
      // Drops the handler after the last report, which frees whatever it captured.
      pending->handler = nullptr;
    }
  });
}

}  // namespace

std::shared_ptr<const ShareImage> ShareImage::fromResource(std::string_view name) {
  auto image = ui::Image::named(name);
  if (!image) return nullptr;
  auto png = ui::pngRepresentation(*image);
  if (!png) return nullptr;
  return std::make_shared<ShareImage>(ShareImage{std::string(name), std::move(*png)});
}

std::string ShareItem::contentFor(SharePlatform platform) const {
  auto it = units.find(platform);
  // A unit whose content is unset falls back to the item's content, just as a missing unit does.
  return it != units.end() && it->second.content ? *it->second.content : content;
}

std::string ShareItem::titleFor(SharePlatform platform) const {
  auto it = units.find(platform);
  return it != units.end() && it->second.title ? *it->second.title : title;
}

std::string ShareItem::urlFor(SharePlatform platform) const {
  auto it = units.find(platform);
  return it != units.end() && it->second.url ? *it->second.url : url;
}

std::shared_ptr<const ShareImage> ShareItem::imageFor(SharePlatform platform) const {
  auto it = units.find(platform);
  return it != units.end() && it->second.image ? it->second.image : image;
}

SharingService& SharingService::shared() { return Process::current().singleton<SharingService>(); }

void SharingService::registerApp(std::string appKey) { appKey_ = std::move(appKey); }

void SharingService::connect(PlatformConnection connection) { connections_.push_back(std::move(connection)); }

bool SharingService::handleOpenURL(const std::string& url) const {
  const size_t colon = url.find("://");
  // A URL without "://", or with it at the very start, has no scheme and matches nothing.
  if (colon == std::string::npos || colon == 0) return false;
  const std::string scheme = url.substr(0, colon);
  for (const auto& c : connections_) {
    // Skipping keyless connections keeps a bare "wb" or "tencent" scheme from matching.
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
      case SharePlatform::WeChatTimeline:
        if (scheme == c.appKey) return true;
        break;
      case SharePlatform::Mail:
      case SharePlatform::SMS:
        break;
    }
  }
  return false;
}

void SharingService::setAppInstalled(ShareApp app, bool installed) {
  if (installed) {
    installed_.insert(app);
  } else {
    installed_.erase(app);
  }
}

void SharingService::clientShareContent(ShareItem item, SharePlatform platform, StatusBarTips tips,
                                        ShareResultHandler result) {
  start({platform, std::move(item), tips, std::nullopt}, std::move(result));
}

void SharingService::shareContent(ShareItem item, SharePlatform platform, AuthOptions auth, StatusBarTips tips,
                                  ShareResultHandler result) {
  start({platform, std::move(item), tips, std::move(auth)}, std::move(result));
}

void SharingService::scriptNextShare(std::vector<ScriptedShareReport> reports) {
  scripts_.push_back(std::move(reports));
}

void SharingService::start(ShareRecord record, ShareResultHandler result) {
  auto pending = std::make_shared<PendingShare>();
  pending->platform = record.platform;
  pending->handler = std::move(result);
  pending->statusId = "status-" + std::to_string(nextStatusId_++);
  if (!scripts_.empty()) {
    pending->reports = std::move(scripts_.front());
    scripts_.pop_front();
  } else {
    // Only a client share (one with no auth options) to WeChat or QQ depends on the app being
    // installed. `app` matters only then, so its WeChat value for other targets is never used.
    const bool needsApp =
        !record.auth && (record.platform == SharePlatform::WeChatSession ||
                         record.platform == SharePlatform::WeChatTimeline || record.platform == SharePlatform::QQ);
    const ShareApp app = record.platform == SharePlatform::QQ ? ShareApp::QQ : ShareApp::WeChat;
    if (needsApp && !isAppInstalled(app)) {
      // Without the app there is one final Fail report with code 100. Otherwise a default report
      // is used: a final success with no delay, which lands on the next main-loop turn.
      pending->reports.push_back({kShareStateFail, true, ShareError{kErrorAppNotInstalled, "尚未安装客户端"}, {}});
    } else {
      pending->reports.push_back({});
    }
  }
  // The record is stored before any report is posted, so every handler can already find its share
  // in shares().
  shares_.push_back(std::move(record));
  deliverNext(pending);
}

}  // namespace platform::sharing
