// One followed merchant: its logo, name, trade, how many recommend it and its rating as five stars. Main thread.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "merchants/AttentionBusinessModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "views/RoundImageView.h"

class AttentionBusinessCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "AttentionBusinessCell";
  static constexpr const char* kPlaceholderLogo = "icon_busine_head";
  static constexpr const char* kOrangeStar = "icon_star_orange";
  static constexpr const char* kHalfStar = "icon_star_half";
  static constexpr const char* kGrayStar = "icon_star_gray";

  AttentionBusinessCell();

  // Keeps the merchant and fills the row. A reused row keeps nothing of the merchant before: without a logo of
  // its own the placeholder shows.
  void setBusinessModel(const AttentionBusinessModel& business);
  const std::optional<AttentionBusinessModel>& businessModel() const { return businessModel_; }
  // Draws the rating of the shown merchant.
  void setStar();
  // The five stars' pictures for a rating in tenths of a star: whole stars orange, a remainder of exactly five
  // tenths a half star, the rest grey.
  static std::array<std::string, 5> starImages(const std::optional<std::string>& storeStar);

  const std::vector<std::shared_ptr<ui::ImageView>>& starImageViewArray() const { return starImageViewArray_; }
  const std::shared_ptr<RoundImageView>& headImageView() const { return headImageView_; }
  const std::shared_ptr<ui::Label>& busineNameLabel() const { return busineNameLabel_; }
  const std::shared_ptr<ui::Label>& evaluationLabel() const { return evaluationLabel_; }
  const std::shared_ptr<ui::Label>& onlineCountLabel() const { return onlineCountLabel_; }
  const std::shared_ptr<ui::Label>& addressLabel() const { return addressLabel_; }
  const std::shared_ptr<ui::Label>& distanceLabel() const { return distanceLabel_; }

 private:
  std::vector<std::shared_ptr<ui::ImageView>> starImageViewArray_;
  std::shared_ptr<RoundImageView> headImageView_;
  std::shared_ptr<ui::Label> busineNameLabel_;
  std::shared_ptr<ui::Label> evaluationLabel_;
  std::shared_ptr<ui::Label> onlineCountLabel_;
  std::shared_ptr<ui::Label> addressLabel_;
  std::shared_ptr<ui::Label> distanceLabel_;
  std::optional<AttentionBusinessModel> businessModel_;
};
