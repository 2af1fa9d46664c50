// One tile of the seller subscription's grid: a coloured background, the category's name and, while the
// category is chosen, a check mark. Made by the grid under the reuse identifier "CollectCell". Main thread.
#pragma once

#include <memory>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class CollectViewCell : public ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "CollectCell";

  explicit CollectViewCell(ui::Rect frame = {});

  const std::shared_ptr<ui::View>& backView() const { return backView_; }
  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  // A picture of the tile's design; nothing sets it.
  const std::shared_ptr<ui::ImageView>& classImageView() const { return classImageView_; }
  // The check mark.
  const std::shared_ptr<ui::ImageView>& tapImageView() const { return tapImageView_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::View> backView_;
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::ImageView> classImageView_;
  std::shared_ptr<ui::ImageView> tapImageView_;
};
