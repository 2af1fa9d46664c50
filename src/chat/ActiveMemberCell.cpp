/*
 * Builds one row of the active-members list and fills it from a member model. The constructor lays
 * out four subviews at fixed positions, measured from the screen width at the time it runs.
 * configCellWithData sets the avatar, nickname, distance and badge, and may be called again on a
 * reused cell. badgeFor reads the member's text flags through activeMemberFlag and takes the first
 * one that is true.
 */
#include "chat/ActiveMemberCell.h"

#include <optional>
#include <string>

#include "chat/DBActiveMemberModel.h"
#include "platform/imaging/WebImage.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "views/ColorHexRGB.h"

namespace {

constexpr double kActiveMemberAvatarSide = 50;
constexpr double kActiveMemberBadgeWidth = 30;
constexpr double kActiveMemberBadgeHeight = 16;

// A flag as the server writes them: after blanks, a sign and leading zeros, "Y", "y", "T", "t" or a digit 1 to 9
// is true; anything else, or no flag at all, is false.
bool activeMemberFlag(const std::optional<std::string>& text) {
  if (!text) return false;
  size_t i = 0;
  while (i < text->size() && ((*text)[i] == ' ' || (*text)[i] == '\t' || (*text)[i] == '\n')) ++i;
  // The sign is skipped and not applied, so "-1" is as true as "1".
  if (i < text->size() && ((*text)[i] == '+' || (*text)[i] == '-')) ++i;
  while (i < text->size() && (*text)[i] == '0') ++i;
  // Empty text, blanks only, or all zeros (such as "-0") end here as false.
  if (i == text->size()) return false;
  const char c = (*text)[i];
  // " +007" skips the blank, the sign and the zeros and reaches '7', so it is true. "10" is true
  // by its '1', and "N" is false.
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

}  // namespace

ActiveMemberCell::ActiveMemberCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  // On a screen 375 wide, the labels start at 77 and are 238 wide, leaving 60 on the right for the
  // badge.
  const double width = ui::Screen::mainBounds().width();
  photoImageView_ =
      std::make_shared<RoundImageView>(ui::Rect(15, 15, kActiveMemberAvatarSide, kActiveMemberAvatarSide));
  photoImageView_->setImage(ui::Image::named(kPlaceholderAvatar));
  contentView()->addSubview(photoImageView_);
  nameLabel_ = std::make_shared<ui::Label>(ui::Rect(77, 18, width - 77 - 60, 22));
  nameLabel_->setFont(ui::Font::systemFont(16));
  nameLabel_->setTextColor(color::colorFromHexRGB("333333"));
  contentView()->addSubview(nameLabel_);
  distanceLabel_ = std::make_shared<ui::Label>(ui::Rect(77, 44, width - 77 - 60, 18));
  distanceLabel_->setFont(ui::Font::systemFont(13));
  distanceLabel_->setTextColor(color::colorFromHexRGB("999999"));
  contentView()->addSubview(distanceLabel_);
  // The badge sits 15 from the right edge, at x 330 on a screen 375 wide. Its top is at (80 − 16)
  // / 2 = 24, which centres it in a height of 80.
  identityImageView_ = std::make_shared<ui::ImageView>(ui::Rect(width - 15 - kActiveMemberBadgeWidth,
                                                                (80 - kActiveMemberBadgeHeight) / 2,
                                                                kActiveMemberBadgeWidth, kActiveMemberBadgeHeight));
  contentView()->addSubview(identityImageView_);
}

const char* ActiveMemberCell::badgeFor(const DBActiveMemberModel& member) {
  // The order decides: an owner who is also an administrator gets the owner's badge. A member with
  // no true flag gets the outside badge.
  if (activeMemberFlag(member.isOwners)) return kOwnerBadge;
  if (activeMemberFlag(member.isAdmin)) return kAdministratorBadge;
  if (activeMemberFlag(member.inShop)) return kInShopBadge;
  return kOutsideBadge;
}

void ActiveMemberCell::configCellWithData(const DBActiveMemberModel& member) {
  // An absent logo is passed as an empty address. The placeholder goes along with the request.
  platform::imaging::setImageWithURL(*photoImageView_, member.logo.value_or(""), ui::Image::named(kPlaceholderAvatar));
  // An absent value sets empty text rather than being skipped, so a reused cell never keeps the
  // previous member's name or distance.
  nameLabel_->setText(member.nickName.value_or(""));
  // The server's own text, unit and all.
  distanceLabel_->setText(member.dis.value_or(""));
  identityImageView_->setImage(ui::Image::named(badgeFor(member)));
}
