// The row of one phone contact in phone-contact matching: the name, the number and what a tap does, by what
// matching found ("添加" a registered user, "邀请" someone to invite, "已添加" a friend). Main thread.
#pragma once

#include <memory>

#include "friends/AddressBookModel.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class LocalPhoneCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "LocalPhoneIdentity";
  static constexpr double kHeight = 57;

  LocalPhoneCell();

  // A `sortOrder` that matching does not give leaves the state label as it was.
  void configWithData(const AddressBookModel& contact);

  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::Label>& phoneLabel() const { return phoneLabel_; }
  const std::shared_ptr<ui::Label>& addedLabel() const { return addedLabel_; }

 private:
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Label> phoneLabel_;
  std::shared_ptr<ui::Label> addedLabel_;
};
