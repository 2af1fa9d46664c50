/*
 * Lays out one friend row and fills it from a user record. The constructor builds a 48-point round
 * avatar and a name label that fit the 72-point row. `setFriend` sets the name through
 * FriendsManager's choice of remark or nickname, and starts loading the avatar from `logo`.
 */
#include "friends/FriendCell.h"

#include "friends/FriendsManager.h"
#include "platform/imaging/WebImage.h"
#include "platform/ui/Image.h"
#include "views/ColorHexRGB.h"

FriendCell::FriendCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  headImageView_ = std::make_shared<RoundImageView>(ui::Rect(12, 12, 48, 48));
  // The placeholder shows until `setFriend` gives the row a picture.
  headImageView_->setImage(ui::Image::named(kPlaceholderAvatar));
  contentView()->addSubview(headImageView_);
  nickNameLabel_ = std::make_shared<ui::Label>(ui::Rect(72, 24, 220, 24));
  nickNameLabel_->setFont(ui::Font::systemFont(16));
  nickNameLabel_->setTextColor(color::colorFromHexRGB("333333"));
  contentView()->addSubview(nickNameLabel_);
}

void FriendCell::setFriend(const DBUserInfoModel& friendInfo) {
  nickNameLabel_->setText(FriendsManager::shownName(friendInfo));
  // A record without `logo` passes an empty address, and the placeholder stays.
  platform::imaging::setImageWithURL(*headImageView_, friendInfo.logo.value_or(""),
                                     ui::Image::named(kPlaceholderAvatar));
}
