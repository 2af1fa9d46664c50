// The row of one collected hot-chat group in the friends list: round logo and the group's name. Main thread.
#pragma once

#include <memory>

#include "friends/DBUserGroupModel.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "views/RoundImageView.h"

class HotChatCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "hotChatCell";
  static constexpr const char* kPlaceholderLogo = "icon_busine_head";

  HotChatCell();

  void setGroup(const DBUserGroupModel& group);

  const std::shared_ptr<RoundImageView>& headImageView() const { return headImageView_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }

 private:
  std::shared_ptr<RoundImageView> headImageView_;
  std::shared_ptr<ui::Label> titleLabel_;
};
