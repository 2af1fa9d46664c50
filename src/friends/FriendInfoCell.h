// A row of the user card: a title on the left and the user's value beside it. Reused rows are filled anew on
// every reload. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class FriendInfoCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "friendInfoCell";

  FriendInfoCell();

  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& detailLabel() const { return detailLabel_; }

 private:
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> detailLabel_;
};
