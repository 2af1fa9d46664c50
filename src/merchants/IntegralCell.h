// One commodity of the points shop: its picture, the points it costs and its name, with a redeem button that
// asks the cell's delegate. Main thread.
#pragma once

#include <memory>

#include "core/network/IntegralModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class IntegralCell;

// The cell's delegate; it answers only the calls whose interfaces below it also takes.
class IntegralCellDelegate {
 public:
  virtual ~IntegralCellDelegate() = default;
};

// A delegate that hears the redeem button.
class IntegralCellRedeeming {
 public:
  virtual ~IntegralCellRedeeming() = default;
  virtual void currentIntegral(IntegralCell& cell) = 0;
};

class IntegralCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "IntegralCellIdentifier";
  static constexpr double kRowHeight = 70;
  static constexpr const char* kPlaceholderImage = "icon_failed_to_load";

  IntegralCell();

  // Fills the row from the commodity. Rows are reused, so every field is written: a commodity without a
  // picture shows the placeholder and one without a title or name shows empty labels.
  void setCommodity(const IntegralcommodityModel& commodity);

  // The redeem button's action: tells the delegate when it answers currentIntegral.
  void btnClicked();

  std::shared_ptr<IntegralCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<IntegralCellDelegate>& delegate) { delegate_ = delegate; }

  const std::shared_ptr<ui::ImageView>& integralImageView() const { return integralImageView_; }
  const std::shared_ptr<ui::Label>& integralNumLabel() const { return integralNumLabel_; }
  const std::shared_ptr<ui::Label>& redeemLabel() const { return redeemLabel_; }
  const std::shared_ptr<ui::Button>& redeemButton() const { return redeemButton_; }

 private:
  std::shared_ptr<ui::ImageView> integralImageView_;
  std::shared_ptr<ui::Label> integralNumLabel_;
  std::shared_ptr<ui::Label> redeemLabel_;
  std::shared_ptr<ui::Button> redeemButton_;
  std::weak_ptr<IntegralCellDelegate> delegate_;
};
