#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "views/RoundImageView.h"

class DBActiveMemberModel;

// The row of one recently active member of a room: the avatar, the nickname, the distance as the server wrote
// it, and one badge, the first of the owner's, an administrator's, in the shop or outside it. Main thread.
class ActiveMemberCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "activeMemberCell";
  static constexpr const char* kPlaceholderAvatar = "img_head_mr2";
  static constexpr const char* kOwnerBadge = "icon_boss";
  static constexpr const char* kAdministratorBadge = "icon_adminstrator";
  // The picture of a member who is in the shop is the one named "icon_outside", and that of a member outside it
  // "icon_inside": the names were given the other way round, and the pictures follow the names.
  static constexpr const char* kInShopBadge = "icon_outside";
  static constexpr const char* kOutsideBadge = "icon_inside";

  ActiveMemberCell();

  void configCellWithData(const DBActiveMemberModel& member);
  // The badge's picture name for a member.
  static const char* badgeFor(const DBActiveMemberModel& member);

  const std::shared_ptr<RoundImageView>& photoImageView() const { return photoImageView_; }
  const std::shared_ptr<ui::ImageView>& identityImageView() const { return identityImageView_; }
  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::Label>& distanceLabel() const { return distanceLabel_; }

 private:
  std::shared_ptr<RoundImageView> photoImageView_;
  std::shared_ptr<ui::ImageView> identityImageView_;
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Label> distanceLabel_;
};
