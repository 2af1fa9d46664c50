// One coupon of the merchant on the WiFi-business screen: the kind of offer as a picture, the title and how
// many users have claimed it. Main thread.
#pragma once

#include <memory>
#include <optional>

#include "merchants/BusinessTicketModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class PromotionCell : public ui::TableViewCell {
 public:
  static constexpr double kHeight = 75;

  PromotionCell();

  const std::optional<BusinessTicketModel>& ticketModel() const { return ticketModel_; }
  // Shows the coupon. Every field is set anew, so a reused row shows nothing of the coupon it showed before: a
  // kind of offer other than 1, 2 or 3 shows no picture.
  void setTicketModel(const BusinessTicketModel& ticket);

  const std::shared_ptr<ui::ImageView>& typeImageView() const { return typeImageView_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& picketNumLabel() const { return picketNumLabel_; }

 private:
  std::optional<BusinessTicketModel> ticketModel_;
  std::shared_ptr<ui::ImageView> typeImageView_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> picketNumLabel_;
};
