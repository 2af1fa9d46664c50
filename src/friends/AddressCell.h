// The row of one person in the plain address-book list: the name and the first phone number, with the operate
// button. Main thread.
#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class AddressCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "addressCell";
  static constexpr double kHeight = 50;

  AddressCell();

  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::Label>& phoneLabel() const { return phoneLabel_; }
  const std::shared_ptr<ui::Button>& operateButton() const { return operateButton_; }

 private:
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Label> phoneLabel_;
  std::shared_ptr<ui::Button> operateButton_;
};
