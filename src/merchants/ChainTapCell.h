// A row of the chain stores' category column: the category's name and, on the chosen category, an orange
// marker along the left edge. Reuse identifier "Cell". Main thread.
#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class ChainTapCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Cell";
  static constexpr const char* kMarkerImage = "icon_chain_selected";

  ChainTapCell();

  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::ImageView>& orangeImage() const { return orangeImage_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::ImageView> orangeImage_;
};
