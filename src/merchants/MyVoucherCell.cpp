/*
 * Builds the ticket-shaped voucher row and fills it in one of two forms. The constructor lays out
 * every view at fixed positions and gives the use button its action. voucherCurrentCellData and
 * voucherHistoryCellData each fill the texts through fillLabels. They then choose which of the two
 * buttons shows, and restyle it and the background picture from the voucher's CStatus and IsPast.
 * Filling asks for layout, and layoutSubviews then centres the value and keeps the currency symbol
 * against it. A tap on the use button goes to the delegate, which the row holds weakly.
 */
#include "merchants/MyVoucherCell.h"

#include <algorithm>
#include <string>

#include "merchants/VoucherDetails.h"
#include "platform/text/AttributedString.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLayout.h"
#include "views/ColorHexRGB.h"

namespace {

// The layout's look, which a reused row returns to before its form changes what the voucher's state asks for.
constexpr const char* kDescription = "bg_roll_orange";
constexpr const char* kButtonBackground = "bg_roll_yellow";
constexpr const char* kUseTitle = "立即使用";
constexpr const char* kUsedTitle = "已使用";
constexpr const char* kExpired = "已过期";

// Every label of the row is made here: a frame, a system font of the given size and a colour from
// a hex string; the caller adds it to the content view.
std::shared_ptr<ui::Label> voucherLabel(ui::Rect frame, double size, const char* hex) {
  auto view = std::make_shared<ui::Label>(frame);
  view->setFont(ui::Font::systemFont(size));
  view->setTextColor(color::colorFromHexRGB(hex));
  return view;
}

// Writes title, title colour, background and touch state together, all for the normal state, so a
// reused row keeps nothing of the voucher it showed before.
void restyle(ui::Button& button, const char* title, const ui::Color& titleColor, const char* background,
             bool touchable) {
  button.setTitle(title, ui::ControlState::Normal);
  button.setTitleColor(titleColor, ui::ControlState::Normal);
  button.setBackgroundImage(ui::Image::named(background), ui::ControlState::Normal);
  button.setUserInteractionEnabled(touchable);
}

}  // namespace

MyVoucherCell::MyVoucherCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  descriptionImageView_ = std::make_shared<ui::ImageView>(ui::Rect(10, 8, 300, 104));
  descriptionImageView_->setImage(ui::Image::named(kDescription));
  contentView()->addSubview(descriptionImageView_);
  selectImageView_ = std::make_shared<ui::ImageView>(ui::Rect(284, 14, 20, 20));
  selectImageView_->setHidden(true);
  contentView()->addSubview(selectImageView_);
  nameLabel_ = voucherLabel({23, 14, 220, 20}, 15, "ffffff");
  contentView()->addSubview(nameLabel_);
  symbolLabel_ = voucherLabel({101, 44, 12, 30}, 14, "ffffff");
  symbolLabel_->setText("¥");
  contentView()->addSubview(symbolLabel_);
  // Starts zero wide: layoutSubviews gives it the width of its text.
  valueLabel_ = voucherLabel({113, 38, 0, 30}, 28, "ffffff");
  contentView()->addSubview(valueLabel_);
  dateLabel_ = voucherLabel({23, 74, 220, 16}, 11, "ffffff");
  contentView()->addSubview(dateLabel_);
  remarkLabel_ = voucherLabel({23, 90, 220, 16}, 11, "ffffff");
  contentView()->addSubview(remarkLabel_);
  useStateButton_ = std::make_shared<ui::Button>(ui::Rect(248, 40, 56, 40));
  useStateButton_->titleLabel()->setFont(ui::Font::systemFont(13));
  restyle(*useStateButton_, kUseTitle, ui::Color::whiteColor(), kButtonBackground, true);
  // The button lives in this row's content view, so the row is there whenever it acts.
  useStateButton_->addTarget(ui::ControlEvents::TouchUpInside, [this](ui::Control& sender) { usedMyVoucher(sender); });
  contentView()->addSubview(useStateButton_);
  // Sits where the use button sits; each form hides one of the two, and every restyle of this one
  // leaves it without touches.
  usedButton_ = std::make_shared<ui::Button>(ui::Rect(248, 40, 56, 40));
  usedButton_->titleLabel()->setFont(ui::Font::systemFont(13));
  restyle(*usedButton_, kUsedTitle, ui::Color::whiteColor(), kButtonBackground, false);
  contentView()->addSubview(usedButton_);
}

// The four texts come from the voucher's vc details; asking for layout makes layoutSubviews
// re-centre the value for the new text's width.
void MyVoucherCell::fillLabels(const SingleMyVoucherModel& voucher) {
  nameLabel_->setText(voucher_details::text(voucher.vc, "Title"));
  valueLabel_->setText(voucher_details::text(voucher.vc, "Denomination"));
  dateLabel_->setText(voucher_details::text(voucher.vc, "UseTime"));
  remarkLabel_->setText(voucher_details::text(voucher.vc, "Remark"));
  setNeedsLayout();
}

void MyVoucherCell::voucherCurrentCellData(const SingleMyVoucherModel& voucher) {
  fillLabels(voucher);
  useStateButton_->setHidden(false);
  usedButton_->setHidden(true);
  // A used voucher is one whose CStatus reads as 1; an IsPast of 1 marks it expired.
  const bool used = platform::number_text::longLongValue(voucher.CStatus.value_or("")) == 1;
  const bool expired = voucher_details::integer(voucher.vc, "IsPast") == 1;
  // Expired is tested first, so a voucher that is both expired and used shows the expired look.
  if (expired) {
    restyle(*useStateButton_, kExpired, ui::Color::darkGrayColor(), "bg_roll_white", false);
    descriptionImageView_->setImage(ui::Image::named("bg_roll_gray"));
  } else if (used) {
    restyle(*useStateButton_, "正在使用", ui::Color::whiteColor(), "bg_roll_yellow", false);
    descriptionImageView_->setImage(ui::Image::named("bg_roll_orange"));
  } else {
    // The usable form writes back the constructor's look, since the row may last have shown an
    // expired or used voucher.
    restyle(*useStateButton_, kUseTitle, ui::Color::whiteColor(), kButtonBackground, true);
    descriptionImageView_->setImage(ui::Image::named(kDescription));
  }
}

void MyVoucherCell::voucherHistoryCellData(const SingleMyVoucherModel& voucher) {
  fillLabels(voucher);
  useStateButton_->setHidden(true);
  usedButton_->setHidden(false);
  // In history only an expired voucher that was never used (CStatus 0) shows as expired; an
  // expired voucher that was used shows the used mark.
  const bool neverUsed = platform::number_text::longLongValue(voucher.CStatus.value_or("")) == 0;
  if (voucher_details::integer(voucher.vc, "IsPast") == 1 && neverUsed) {
    restyle(*usedButton_, kExpired, ui::Color::darkGrayColor(), "bg_roll_white", false);
    descriptionImageView_->setImage(ui::Image::named("bg_roll_gray"));
  } else {
    restyle(*usedButton_, kUsedTitle, ui::Color::whiteColor(), kButtonBackground, false);
    descriptionImageView_->setImage(ui::Image::named(kDescription));
  }
}

void MyVoucherCell::usedMyVoucher(ui::Control& sender) {
  // The sender is turned back into its button for the delegate; a sender that is not a button, or
  // a delegate already gone, makes the tap do nothing.
  auto button = std::dynamic_pointer_cast<ui::Button>(sender.shared_from_this());
  if (auto listener = delegate(); listener && button) listener->usedVoucher(*button);
}

void MyVoucherCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The value is measured on one line in its own font, no wider than the 220 of the value area.
  const ui::TextStyle style{valueLabel_->font(), kValueArea, 1, ui::LineBreakMode::TruncateTail};
  const ui::Size size = ui::layoutText(platform::AttributedString(valueLabel_->text()), style).size;
  const double width = std::min(size.width, kValueArea);
  const ui::Rect value = valueLabel_->frame();
  // Centres the measured width in the area that starts at 23. A 60 wide value gives x = (220 − 60)
  // / 2 + 23 = 103, and the symbol, 12 wide at 91, ends where the value begins. A value wider than
  // the area is cut to 220 and starts at 23.
  const double x = (kValueArea - width) / 2 + kValueInset;
  valueLabel_->setFrame({x, value.y(), width, value.height()});
  const ui::Rect symbol = symbolLabel_->frame();
  symbolLabel_->setFrame({x - kSymbolGap, symbol.y(), symbol.width(), symbol.height()});
}
