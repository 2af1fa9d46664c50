// The head row of the user's own list: for a logged-in user the phone number (the nickname when there is no
// number) and the points total, for a guest only the invitation to log in; the list arrow "icon_list_back"
// (27 × 27 points) is its accessory. Made as its layout resource describes it (see TableViewCellUtils.h).
// Main thread.
#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class MoreHeadCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "MoreHeadCell";
  static constexpr double kHeight = 80;

  MoreHeadCell();

  void awakeFromNib() override;
  void layoutSubviews() override;
  // Fills the row from the session store: the user's labels or the login invitation.
  void configCellData();

  const std::shared_ptr<ui::Label>& userPhoneLabel() const { return userPhoneLabel_; }
  const std::shared_ptr<ui::Label>& pointsLabel() const { return pointsLabel_; }
  const std::shared_ptr<ui::Label>& pointsValueLabel() const { return pointsValueLabel_; }
  const std::shared_ptr<ui::Label>& loginLabel() const { return loginLabel_; }

 private:
  std::shared_ptr<ui::Label> userPhoneLabel_;
  std::shared_ptr<ui::Label> pointsLabel_;
  std::shared_ptr<ui::Label> pointsValueLabel_;
  std::shared_ptr<ui::Label> loginLabel_;
};
