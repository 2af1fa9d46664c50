// One store of the nearby stores list: the logo, the name with the marks of the store's offers (coupon, discount,
// gift) right after it, how many people recommend it, five stars from its service score, its category, its
// distance and how many coupons it has. Main thread.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "merchants/NearStoreModel.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "views/RoundImageView.h"

class NearStoreCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "nearStoreCell";
  static constexpr const char* kPlaceholderLogo = "icon_busine_head";
  static constexpr const char* kFullStar = "icon_star_orange";
  static constexpr const char* kHalfStar = "icon_star_half";
  static constexpr const char* kEmptyStar = "icon_star_gray";
  // Names longer than this many characters are shortened.
  static constexpr size_t kNameCharacters = 10;
  static constexpr double kNameX = 69;
  static constexpr double kNameFontSize = 14;
  static constexpr double kMarkSide = 16;
  static constexpr double kMarkY = 13;
  static constexpr double kMarkGap = 8;

  NearStoreCell();

  // Keeps the store and fills the row. A store without a logo leaves the picture the row showed.
  void setStoreModel(const NearStoreModel& store);
  const std::optional<NearStoreModel>& storeModel() const { return storeModel_; }
  // The five stars of the kept store's service score.
  void setStar();

  // The width of the text on one line in the font.
  static double widthWithString(const std::string& text, const ui::Font& font);
  // The stars' pictures for a service score of ten times the stars ("45" is four and a half).
  static std::array<std::string, 5> starImages(const std::optional<std::string>& servicestar);

  const std::shared_ptr<RoundImageView>& headImageView() const { return headImageView_; }
  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::Label>& praiseLabel() const { return praiseLabel_; }
  const std::shared_ptr<ui::Label>& typeLabel() const { return typeLabel_; }
  const std::shared_ptr<ui::Label>& distanceLabel() const { return distanceLabel_; }
  const std::shared_ptr<ui::Label>& ticketLabel() const { return ticketLabel_; }
  const std::array<std::shared_ptr<ui::ImageView>, 5>& starImageViewArray() const { return starImageViewArray_; }
  const std::shared_ptr<ui::ImageView>& quanImageView() const { return quanImageView_; }
  const std::shared_ptr<ui::ImageView>& zheImageView() const { return zheImageView_; }
  const std::shared_ptr<ui::ImageView>& zengImageView() const { return zengImageView_; }

 private:
  std::optional<NearStoreModel> storeModel_;
  std::shared_ptr<RoundImageView> headImageView_;
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Label> praiseLabel_;
  std::shared_ptr<ui::Label> typeLabel_;
  std::shared_ptr<ui::Label> distanceLabel_;
  std::shared_ptr<ui::Label> ticketLabel_;
  std::array<std::shared_ptr<ui::ImageView>, 5> starImageViewArray_;
  std::shared_ptr<ui::ImageView> quanImageView_;
  std::shared_ptr<ui::ImageView> zheImageView_;
  std::shared_ptr<ui::ImageView> zengImageView_;
};
