// The merchant row of the category merchant list and of the merchant search: logo, name with three small
// promotion pictures after it, five stars from the service score in half stars, the valuation, business
// district and category, and the distance from the device. Main thread.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/network/NearbyMerchantsModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

class CommendTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "CommendTableViewCell";
  static constexpr double kRowHeight = 74;
  static constexpr const char* kPlaceholderLogo = "icon_failed_to_load";
  static constexpr const char* kFullStar = "icon_xingxing_01";
  static constexpr const char* kHalfStar = "icon_xingxing_02";
  static constexpr const char* kEmptyStar = "icon_xingxing_03";
  static constexpr double kMaxNameWidth = 200;

  CommendTableViewCell();

  // Fills the row from the merchant. Every field is written, so a reused row shows nothing of the one before.
  void nearbyCellData(const NearbyMerchantsModel& merchant);
  // The row of a merchant list: a reused or new row under `identifier`, filled from the merchant of that row;
  // a row the list no longer holds (asked for before the table took a shorter list) is left as it was.
  static std::shared_ptr<CommendTableViewCell> rowOf(ui::TableView& tableView, const char* identifier,
                                                     const std::vector<NearbyMerchantsModel>& merchants,
                                                     const ui::IndexPath& indexPath);
  void layoutSubviews() override;

  // The five stars' pictures for a service score of "0" to "50" in steps of 5; any other score shows five
  // empty stars.
  static std::array<std::string, 5> starImages(const std::optional<std::string>& servicestar);
  // The distance text from the device (latitude and longitude of the location record) to a merchant's
  // "longitude,latitude"; empty unless both are known and the position is two numbers in range.
  static std::string distanceText(const std::optional<std::string>& geo, std::optional<double> latitude,
                                  std::optional<double> longitude);

  const std::shared_ptr<ui::ImageView>& appIcon() const { return appIcon_; }
  const std::shared_ptr<ui::ImageView>& promotionImage1() const { return promotionImage1_; }
  const std::shared_ptr<ui::ImageView>& promotionImage2() const { return promotionImage2_; }
  const std::shared_ptr<ui::ImageView>& promotionImage3() const { return promotionImage3_; }
  // start1 to start5, left to right.
  const std::array<std::shared_ptr<ui::ImageView>, 5>& stars() const { return stars_; }
  const std::shared_ptr<ui::Label>& appName() const { return appName_; }
  const std::shared_ptr<ui::Label>& appDescripion() const { return appDescripion_; }
  const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
  const std::shared_ptr<ui::Label>& distanceLabel() const { return distanceLabel_; }
  const std::shared_ptr<ui::Label>& commentLabel() const { return commentLabel_; }

 private:
  std::shared_ptr<ui::ImageView> appIcon_;
  std::shared_ptr<ui::ImageView> promotionImage1_;
  std::shared_ptr<ui::ImageView> promotionImage2_;
  std::shared_ptr<ui::ImageView> promotionImage3_;
  std::array<std::shared_ptr<ui::ImageView>, 5> stars_;
  std::shared_ptr<ui::Label> appName_;
  std::shared_ptr<ui::Label> appDescripion_;
  std::shared_ptr<ui::Label> timeLabel_;
  std::shared_ptr<ui::Label> distanceLabel_;
  std::shared_ptr<ui::Label> commentLabel_;
};
