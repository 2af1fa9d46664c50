// A row of the settings-like lists: an icon, a title and a version text at the right, with the list arrow
// "icon_list_back" (27 × 27 points) as its accessory. Made as its layout resource describes it (see
// TableViewCellUtils.h). Main thread.
#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class SettingTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "SettingTableViewCell";
  static constexpr const char* kArrowImage = "icon_list_back";
  static constexpr double kArrowSide = 27;

  SettingTableViewCell();

  // The list arrow, as these lists put it at the right end of a row.
  static std::shared_ptr<ui::ImageView> listArrowView();

  void awakeFromNib() override;
  void layoutSubviews() override;

  const std::shared_ptr<ui::ImageView>& tipImage() const { return tipImage_; }
  const std::shared_ptr<ui::Label>& tipText() const { return tipText_; }
  const std::shared_ptr<ui::Label>& verionsText() const { return verionsText_; }

 private:
  std::shared_ptr<ui::ImageView> tipImage_;
  std::shared_ptr<ui::Label> tipText_;
  std::shared_ptr<ui::Label> verionsText_;
};
