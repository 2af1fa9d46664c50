// One store of the other-shops list: the store's name, its room's member count, its distance and the marks of
// its offers (coupon, discount, gift) right after the name. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "merchants/ChatGroupSayData.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class NearBusinessCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "nearBusinessCell";
  static constexpr double kHeight = 72;
  // Names longer than this many characters are shortened.
  static constexpr size_t kNameCharacters = 10;

  NearBusinessCell();

  // Shows the store. Every field is set anew, so a reused row keeps nothing of the store it showed before.
  void setGroupData(const ChatGroupSayData& store);
  const std::optional<ChatGroupSayData>& groupData() const { return groupData_; }

  // The width of the text on one line in the font.
  static double widthWithString(const std::string& text, const ui::Font& font);

  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::Label>& countLabel() const { return countLabel_; }
  const std::shared_ptr<ui::Label>& distanceLabel() const { return distanceLabel_; }
  const std::shared_ptr<ui::ImageView>& quanImageView() const { return quanImageView_; }
  const std::shared_ptr<ui::ImageView>& zheImageView() const { return zheImageView_; }
  const std::shared_ptr<ui::ImageView>& zengImageView() const { return zengImageView_; }

 private:
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Label> countLabel_;
  std::shared_ptr<ui::Label> distanceLabel_;
  std::shared_ptr<ui::ImageView> quanImageView_;
  std::shared_ptr<ui::ImageView> zheImageView_;
  std::shared_ptr<ui::ImageView> zengImageView_;
  std::optional<ChatGroupSayData> groupData_;
};
