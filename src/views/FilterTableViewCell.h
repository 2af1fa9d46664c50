// A row of a filter's drop-down list: a background picture filling the row, the option's title at the left and a
// check mark at the right. Made as its layout resource describes it (see TableViewCellUtils.h); its reuse
// identifier is "cellIdentifier". Main thread.
#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class FilterTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "cellIdentifier";
  // The check mark's picture, in the app's images.
  static constexpr const char* kCheckMarkImage = "icon_filter_selected";
  // How far the title and the check mark keep from the row's ends, and the title from the mark.
  static constexpr double kMargin = 15;

  FilterTableViewCell();

  const std::shared_ptr<ui::ImageView>& backgroundImageView() const { return backgroundImageView_; }
  const std::shared_ptr<ui::ImageView>& selectImageView() const { return selectImageView_; }
  const std::shared_ptr<ui::Label>& filterTitleLabel() const { return filterTitleLabel_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::ImageView> backgroundImageView_;
  std::shared_ptr<ui::ImageView> selectImageView_;
  std::shared_ptr<ui::Label> filterTitleLabel_;
};
