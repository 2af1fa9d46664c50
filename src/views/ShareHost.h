// The result contract every screen that shows the share panel keeps: it keeps the platform label of the last
// reported target, toasts the outcome (1 "分享成功", 2 "分享失败或操作取消", 3 "您取消了分享", anything else
// nothing), and after a success asks a logged-in user's points award with its own related id, type and remark.
// A granted award becomes the session store's points total and shows the reward pop-up ("赚取%d墨币" under the
// host's title); a refused one shows nothing. The award's reply holds the screen weakly: one that comes after
// the screen has gone still updates the total and shows nothing. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "views/CustomPopView.h"
#include "views/CustomShareViewDelegate.h"

namespace ui {
class ViewController;
}

class ShareHost : public CustomShareViewDelegate {
 public:
  // What a host's shares earn, from its row of the award table.
  struct Award {
    std::string relatedId;
    long type = 0;
    std::string remark;
    std::string rewardTitle;
  };

  void sharedResult(const ShareResultModel& result) override;
  // Asks the award of a successful share, for a logged-in user.
  void shareSuccess();
  // Adds the reward pop-up to the application window and presents it.
  void showCustomPopView();

  // The label of the last reported target; empty before the first.
  const std::string& sharePlatform() const { return sharePlatform_; }
  // The reward pop-up, made on first use with the window's bounds in style 2.
  std::shared_ptr<CustomPopView> customPopView();

  // "MicroBlog", "WeChat", "WeChatFriends", "QQ", "Qzone", "Mail" or "SMS" for the panel's platform numbers.
  static std::optional<std::string> platformLabel(int32_t type);

 protected:
  virtual Award shareAward() const = 0;
  // The host screen itself: it presents the pop-up.
  virtual std::shared_ptr<ui::ViewController> shareHostScreen() = 0;
  // After the reward pop-up was shown (the settings screen reloads its list).
  virtual void shareRewardShown() {}

 private:
  std::string sharePlatform_;
  std::shared_ptr<CustomPopView> customPopView_;
};
