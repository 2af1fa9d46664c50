// A row of the chain stores' brand column: the brand's picture and name. Reuse identifier "Rcell". Main thread.
#pragma once

#include <memory>

#include "platform/json/JsonFwd.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class ChainDetailCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Rcell";

  ChainDetailCell();

  // A brand entry: "name" shown, "img" loaded through the image cache without a placeholder. A field that is
  // missing or no text shows nothing.
  void loadCellData(const platform::Json& brand);

  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::ImageView>& merchantImge() const { return merchantImge_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::ImageView> merchantImge_;
};
