// The row of one friend: round avatar and the name the user sees. The friends list and the friend picker use
// it; reused rows take the whole record anew. Main thread.
#pragma once

#include <memory>

#include "core/network/DBUserInfoModel.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "views/RoundImageView.h"

class FriendCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "friendCell";
  static constexpr const char* kPlaceholderAvatar = "img_head_mr2";
  static constexpr double kHeight = 72;

  FriendCell();

  // The avatar from `logo` over the placeholder, and the remark when there is one, else the nickname.
  void setFriend(const DBUserInfoModel& friendInfo);

  const std::shared_ptr<RoundImageView>& headImageView() const { return headImageView_; }
  const std::shared_ptr<ui::Label>& nickNameLabel() const { return nickNameLabel_; }

 private:
  std::shared_ptr<RoundImageView> headImageView_;
  std::shared_ptr<ui::Label> nickNameLabel_;
};
