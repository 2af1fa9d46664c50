// The user card ("详细资料") of another user. For now it shows who the user is (avatar, the shown name and the
// nickname, area and signature rows) and keeps what its opener set; the actions on a friend come with the
// card's own work. Every opener sets the user and whether the user is a friend before pushing it; made with
// std::make_shared. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "core/network/DBUserInfoModel.h"
#include "platform/ui/Label.h"
#include "views/BaseViewController.h"
#include "views/RoundImageView.h"

class FriendInfoViewController : public BaseViewController {
 public:
  static constexpr const char* kTitle = "详细资料";

  void viewDidLoad() override;

  const DBUserInfoModel& friendInfo() const { return friendInfo_; }
  void setFriendInfo(DBUserInfoModel friendInfo) { friendInfo_ = std::move(friendInfo); }
  bool isFriend() const { return isFriend_; }
  void setIsFriend(bool isFriend) { isFriend_ = isFriend; }

  const std::shared_ptr<ui::Label>& nickNameLabel() const { return nickNameLabel_; }

 private:
  DBUserInfoModel friendInfo_;
  bool isFriend_ = false;
  std::shared_ptr<RoundImageView> headImageView_;
  std::shared_ptr<ui::Label> nickNameLabel_;
  std::vector<std::shared_ptr<ui::Label>> rows_;
};
