// The alternative voucher row: the voucher drawn as a ticket with its value centred, a use button in the
// current form and a used mark in the history form. No list shows it today; it is the one way into the
// vouchers screen's use dialog, through its delegate. Main thread.
#pragma once

#include <memory>

#include "core/network/MyVoucherModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class MyVoucherCellDelegate {
 public:
  virtual ~MyVoucherCellDelegate() = default;
  // The use button of a row; the row is the button's superview's superview.
  virtual void usedVoucher(ui::Button& button) = 0;
};

class MyVoucherCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "MyVoucherCell";
  static constexpr double kValueArea = 220;  // the width the value is centred in
  static constexpr double kValueInset = 23;  // where that area starts
  static constexpr double kSymbolGap = 12;   // the currency symbol's distance left of the value

  MyVoucherCell();

  // The two forms. Rows are reused across vouchers, so each call writes every label, picture, title, colour
  // and touch state of its form, not only those that differ from the layout.
  void voucherCurrentCellData(const SingleMyVoucherModel& voucher);
  void voucherHistoryCellData(const SingleMyVoucherModel& voucher);
  // The use button's action.
  void usedMyVoucher(ui::Control& sender);
  void layoutSubviews() override;

  std::shared_ptr<MyVoucherCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<MyVoucherCellDelegate>& delegate) { delegate_ = delegate; }

  const std::shared_ptr<ui::ImageView>& descriptionImageView() const { return descriptionImageView_; }
  const std::shared_ptr<ui::ImageView>& selectImageView() const { return selectImageView_; }
  const std::shared_ptr<ui::Button>& useStateButton() const { return useStateButton_; }
  const std::shared_ptr<ui::Button>& usedButton() const { return usedButton_; }
  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::Label>& symbolLabel() const { return symbolLabel_; }
  const std::shared_ptr<ui::Label>& valueLabel() const { return valueLabel_; }
  const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }
  const std::shared_ptr<ui::Label>& remarkLabel() const { return remarkLabel_; }

 private:
  void fillLabels(const SingleMyVoucherModel& voucher);

  std::shared_ptr<ui::ImageView> descriptionImageView_;
  std::shared_ptr<ui::ImageView> selectImageView_;
  std::shared_ptr<ui::Button> useStateButton_;
  std::shared_ptr<ui::Button> usedButton_;
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Label> symbolLabel_;
  std::shared_ptr<ui::Label> valueLabel_;
  std::shared_ptr<ui::Label> dateLabel_;
  std::shared_ptr<ui::Label> remarkLabel_;
  std::weak_ptr<MyVoucherCellDelegate> delegate_;
};
