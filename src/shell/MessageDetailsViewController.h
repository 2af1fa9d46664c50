// The page of one pushed message, opened from the push inbox with the title "消息详情". For now it keeps the
// message it was opened for; its web page, the read-for-points countdown and sharing come with the detail
// screen's own work. Main thread.
#pragma once

#include <optional>

#include "core/storage/PushInfoModel.h"
#include "views/BaseViewController.h"

class MessageDetailsViewController : public BaseViewController {
 public:
  MessageDetailsViewController() = default;

  // The message shown; none for a screen opened without one.
  const std::optional<PushInfoModel>& pushInfo() const { return pushInfo_; }
  void setPushInfo(PushInfoModel message) { pushInfo_ = std::move(message); }

  // Keeps the message to show.
  void messageDetails(const PushInfoModel& message);

 private:
  std::optional<PushInfoModel> pushInfo_;
};
