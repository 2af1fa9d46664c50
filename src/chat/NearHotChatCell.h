// The row of one nearby hot-chat room: the room's logo, name, category, distance and member count, each text as
// the server sent it. Its separator is the cell's own drawing, which stays while the row is highlighted or
// selected. Main thread.
#pragma once

#include <memory>

#include "chat/FindHotChatModel.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "views/RoundImageView.h"

class NearHotChatCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "NearHotChatCell";
  static constexpr const char* kPlaceholderLogo = "icon_busine_head";

  NearHotChatCell();

  const FindHotChatModel& chatModel() const { return chatModel_; }
  // Keeps the room and shows it. A room without a logo address leaves the picture shown as it is.
  void setChatModel(const FindHotChatModel& chatModel);

  const std::shared_ptr<RoundImageView>& headImageView() const { return headImageView_; }
  const std::shared_ptr<ui::Label>& chatNameLabel() const { return chatNameLabel_; }
  const std::shared_ptr<ui::Label>& chatTypeLabel() const { return chatTypeLabel_; }
  const std::shared_ptr<ui::Label>& distanceLabel() const { return distanceLabel_; }
  const std::shared_ptr<ui::Label>& peopleCountLabel() const { return peopleCountLabel_; }
  // Its text is the row's own; no room changes it.
  const std::shared_ptr<ui::Label>& activityLabel() const { return activityLabel_; }

 private:
  FindHotChatModel chatModel_;
  std::shared_ptr<RoundImageView> headImageView_;
  std::shared_ptr<ui::Label> chatNameLabel_;
  std::shared_ptr<ui::Label> chatTypeLabel_;
  std::shared_ptr<ui::Label> distanceLabel_;
  std::shared_ptr<ui::Label> peopleCountLabel_;
  std::shared_ptr<ui::Label> activityLabel_;
};
