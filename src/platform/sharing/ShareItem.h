// What the social-sharing service shares and what it reports back: the item with each target's own part, the
// image attachment, the options of a share and the values of one report. Plain values; any thread.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ui {
class ViewController;
}

namespace platform::sharing {

// The share targets, with the platform numbers the app's share results carry.
enum class SharePlatform {
  SinaWeibo = 1,
  QZone = 6,
  Mail = 18,
  SMS = 19,
  WeChatSession = 22,
  WeChatTimeline = 23,
  QQ = 24,
};

// The states a report carries, with the service's own values; a report may carry others.
inline constexpr int kShareStateBegin = 0;
inline constexpr int kShareStateSuccess = 1;
inline constexpr int kShareStateFail = 2;
inline constexpr int kShareStateCancel = 3;

// The service's media type of a share that is a web page with text and an image.
inline constexpr int kShareMediaTypeNews = 2;

// An image attached to a share, as the PNG file the service uploads.
struct ShareImage {
  std::string name;
  std::string png;

  // The bundle image of that name as PNG; null when the bundle has no such image. Main thread.
  static std::shared_ptr<const ShareImage> fromResource(std::string_view name);
};

// One target's own part of a share item; what it leaves unset the target takes from the item.
struct ShareUnit {
  std::optional<std::string> content;
  std::optional<std::string> title;
  std::optional<std::string> url;
  std::shared_ptr<const ShareImage> image;
};

struct ShareItem {
  std::string content;
  std::string defaultContent;
  std::string title;
  std::string url;
  std::string description;
  std::shared_ptr<const ShareImage> image;
  int mediaType = kShareMediaTypeNews;
  std::map<SharePlatform, ShareUnit> units;

  // What the target shows: its own part where set, else the item's.
  std::string contentFor(SharePlatform platform) const;
  std::string titleFor(SharePlatform platform) const;
  std::string urlFor(SharePlatform platform) const;
  std::shared_ptr<const ShareImage> imageFor(SharePlatform platform) const;
};

// Whether the service shows its own tips in the status bar while it shares.
enum class StatusBarTips { Off, On };

// How an authorised share gets the user's authorisation with the target.
struct AuthOptions {
  bool autoAuth = true;
  bool allowCallback = true;
  int authViewStyle = 0;
  // Whether the service hides its attribution mark on its screens.
  bool powerByHidden = false;
  // Styles the service's own screens as the app's, before one shows (the app's appearance delegate).
  std::function<void(ui::ViewController& screen, SharePlatform platform)> styleScreen;
};

// What the service knows of a share it made: the post's id at the target.
struct ShareStatusInfo {
  SharePlatform platform = SharePlatform::SinaWeibo;
  std::string statusId;
};

struct ShareError {
  int code = 0;
  std::string description;
};

// The service's report of a share; it may come more than once for one share, the last with `end` set.
using ShareResultHandler =
    std::function<void(SharePlatform platform, int state, std::shared_ptr<const ShareStatusInfo> info,
                       std::shared_ptr<const ShareError> error, bool end)>;

// A report the headless service gives, as a test or the program scripts it.
struct ScriptedShareReport {
  int state = kShareStateSuccess;
  bool end = true;
  std::optional<ShareError> error;
  // After the share starts (or after the report before), on the Process clock.
  std::chrono::milliseconds delay{0};
};

}  // namespace platform::sharing
