// A row of the distance column of the area-and-distance drop-down: the option's label on the left and a check
// mark on the right that the column shows on the chosen option. Reuse identifier "Rcell". Main thread.
#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class SelectDistanceCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Rcell";

  SelectDistanceCell();

  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::ImageView>& selectImageView() const { return selectImageView_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::ImageView> selectImageView_;
};
