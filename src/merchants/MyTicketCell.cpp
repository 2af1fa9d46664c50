/*
 * A voucher row drawn as a white rounded card. The constructor lays out fixed-frame views for the
 * merchant logo, title, merchant name, a fixed usage hint, a rule, the validity line and a status
 * stamp. setVoucherModel then fills them from one voucher record. Because rows are reused, each
 * call with a record sets every view that varies, stamp and expired colours included, so nothing
 * of the previous voucher stays.
 */
#include "merchants/MyTicketCell.h"

#include <string>

#include "merchants/VoucherDetails.h"
#include "platform/imaging/WebImage.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Image.h"
#include "views/ColorHexRGB.h"

namespace {

// Shared by the constructor and setVoucherModel, which must set the merchant-name colour back
// after an expired voucher turned it white.
constexpr const char* kDetailColor = "666666";

std::shared_ptr<ui::Label> ticketLabel(ui::Rect frame, double size, const char* hex) {
  auto view = std::make_shared<ui::Label>(frame);
  view->setFont(ui::Font::systemFont(size));
  view->setTextColor(color::colorFromHexRGB(hex));
  return view;
}

}  // namespace

MyTicketCell::MyTicketCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  setBackgroundColor(ui::Color::clearColor());
  // The card spans x 8 to 312, leaving 8 points either side of a 320-point width. The views added
  // after it go on the content view and lie on top of it.
  cardView_ = std::make_shared<ui::View>(ui::Rect(8, 8, 304, 106));
  cardView_->setBackgroundColor(ui::Color::whiteColor());
  cardView_->setCornerRadius(4);
  contentView()->addSubview(cardView_);
  headImageView_ = std::make_shared<RoundImageView>(ui::Rect(20, 20, 50, 50));
  headImageView_->setImage(ui::Image::named(kPlaceholderLogo));
  contentView()->addSubview(headImageView_);
  titleLabel_ = ticketLabel({82, 18, 150, 22}, 16, "333333");
  titleLabel_->setAccessibilityIdentifier("voucher.title");
  contentView()->addSubview(titleLabel_);
  detailLabel_ = ticketLabel({82, 44, 150, 20}, 14, kDetailColor);
  detailLabel_->setAccessibilityIdentifier("voucher.merchant");
  contentView()->addSubview(detailLabel_);
  userTypeLabel_ = ticketLabel({82, 66, 150, 18}, 12, "999999");
  userTypeLabel_->setText("到店出示即可使用");
  contentView()->addSubview(userTypeLabel_);
  auto rule = std::make_shared<ui::View>(ui::Rect(20, 86, 280, 1));
  rule->setBackgroundColor(color::colorFromHexRGB("eeeeee"));
  contentView()->addSubview(rule);
  vaildLabel_ = ticketLabel({20, 90, 280, 20}, 12, "999999");
  vaildLabel_->setAccessibilityIdentifier("voucher.validity");
  contentView()->addSubview(vaildLabel_);
  typeImageView_ = std::make_shared<ui::ImageView>(ui::Rect(240, 14, 64, 64));
  typeImageView_->setAccessibilityIdentifier("voucher.stamp");
  contentView()->addSubview(typeImageView_);
}

void MyTicketCell::setVoucherModel(const std::optional<SingleMyVoucherModel>& model) {
  // An empty optional changes nothing, so the row keeps what it showed before.
  if (!model) return;
  voucherModel_ = model;
  const SingleMyVoucherModel& voucher = *voucherModel_;
  const auto placeholder = ui::Image::named(kPlaceholderLogo);
  if (const std::string logo = voucher.BLogo.value_or(""); !logo.empty()) {
    platform::imaging::setImageWithURL(*headImageView_, logo, placeholder);
  } else {
    // Forgetting the address also drops the answer of a load this row started for the voucher it showed before.
    headImageView_->setImageURL("");
    headImageView_->setImage(placeholder);
  }
  titleLabel_->setText(voucher.VTitle.value_or(""));
  detailLabel_->setText(voucher.BName.value_or(""));
  vaildLabel_->setText("有效期至" + voucher_details::text(voucher.vc, "ETime"));

  const char* stamp = nullptr;
  switch (platform::number_text::longLongValue(voucher.CStatus.value_or(""))) {
    case 0:
      stamp = kClaimedStamp;
      break;
    case 1:
      stamp = kUsedStamp;
      break;
    default:
      break;
  }
  // Expiry overrides the status stamp: a used voucher (CStatus 1) with IsPast 1 shows the expired
  // stamp.
  const bool expired = voucher_details::integer(voucher.vc, "IsPast") == 1;
  if (expired) stamp = kExpiredStamp;
  // A null image clears any stamp a reused row may still show.
  typeImageView_->setImage(stamp ? ui::Image::named(stamp) : nullptr);
  detailLabel_->setTextColor(expired ? ui::Color::whiteColor() : color::colorFromHexRGB(kDetailColor));
  cardView_->setBackgroundColor(expired ? color::colorFromHexRGB("c8c8c8") : ui::Color::whiteColor());
}
