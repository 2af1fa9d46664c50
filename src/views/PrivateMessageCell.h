// A row of the conversation list: the avatar, the conversation's name, the last message (a media tag in it
// green), its time and the unread dot; the pinned conversation on a tinted background. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/storage/StoredObject.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"
#include "views/RoundImageView.h"

class PrivateMessageCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "cellIdentifier";
  static constexpr const char* kNewFriendAvatar = "icon_new_friend";
  static constexpr const char* kRoomPlaceholder = "icon_busine_head";
  static constexpr const char* kUserPlaceholder = "img_head_mr2";
  static constexpr const char* kPinnedColor = "ebeff5";

  PrivateMessageCell();

  void awakeFromNib() override;
  // Fills the row from a stored `Conversation`.
  void configCellData(const platform::storage::StoredObject& conversation);
  // The last-message line; the first of "[语音]", "[图片]" and "[名片]" found in it, in that order, is
  // highlighted where it first occurs.
  void configMessageLabel(const std::string& text);

  const std::shared_ptr<RoundImageView>& headImageView() const { return headImageView_; }
  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::Label>& msgLabel() const { return msgLabel_; }
  const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
  // The unread dot.
  const std::shared_ptr<ui::View>& maskView() const { return maskView_; }

 private:
  std::shared_ptr<RoundImageView> headImageView_;
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Label> msgLabel_;
  std::shared_ptr<ui::Label> timeLabel_;
  std::shared_ptr<ui::View> maskView_;
};
