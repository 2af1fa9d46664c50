// One voucher of the vouchers screen's lists: the merchant's logo and name, the voucher's title, its validity and
// a stamp saying whether it is claimed, used or expired. Main thread.
#pragma once

#include <memory>
#include <optional>

#include "core/network/MyVoucherModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "views/RoundImageView.h"

class MyTicketCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "MyTicketCell";
  static constexpr double kRowHeight = 122;
  static constexpr const char* kClaimedStamp = "img_lq";
  static constexpr const char* kUsedStamp = "img_lq_ysy";
  static constexpr const char* kExpiredStamp = "img_lq_ygq";
  static constexpr const char* kPlaceholderLogo = "icon_busine_head";

  MyTicketCell();

  // Keeps the voucher and fills the row; none changes nothing. Rows are reused for other vouchers, so every
  // field is written each time: a voucher without a logo shows the placeholder, one in a state without a stamp
  // shows none, and only an expired one has the white merchant name.
  void setVoucherModel(const std::optional<SingleMyVoucherModel>& model);
  const std::optional<SingleMyVoucherModel>& voucherModel() const { return voucherModel_; }

  // The card the row is drawn on: grey under an expired voucher, whose merchant name is white.
  const std::shared_ptr<ui::View>& cardView() const { return cardView_; }
  const std::shared_ptr<ui::ImageView>& typeImageView() const { return typeImageView_; }
  const std::shared_ptr<RoundImageView>& headImageView() const { return headImageView_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& detailLabel() const { return detailLabel_; }
  const std::shared_ptr<ui::Label>& userTypeLabel() const { return userTypeLabel_; }
  const std::shared_ptr<ui::Label>& vaildLabel() const { return vaildLabel_; }

 private:
  std::shared_ptr<ui::View> cardView_;
  std::shared_ptr<ui::ImageView> typeImageView_;
  std::shared_ptr<RoundImageView> headImageView_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> detailLabel_;
  std::shared_ptr<ui::Label> userTypeLabel_;
  std::shared_ptr<ui::Label> vaildLabel_;
  std::optional<SingleMyVoucherModel> voucherModel_;
};
