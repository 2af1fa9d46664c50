// A row of the push inbox: the notice's picture, its title and text, a line with how long ago it came and how
// far away its place is (as the message rows say them), and a delete button that the inbox
// points at its own delete operation. Read notices show their texts in grey, unread ones in black. The views
// sit in the cell's content view, which owns them; the cell only points to them. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class PushInfoModel;

class NotificationCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "cellIdentifier";
  // Shown while a notice's picture loads and when it cannot be loaded.
  static constexpr const char* kPlaceholderImage = "icon_failed_to_load.png";
  static constexpr double kReadWhite = 0.761;

  // As the cell's layout describes it; table_view_cell_utils::cellFromNib makes it and calls awakeFromNib.
  NotificationCell();

  // Rounds the picture's corners.
  void awakeFromNib() override;
  // Title, text, time and distance, and picture of the notice, coloured by its read mark.
  void configWithData(const PushInfoModel& data);
  // "3天前  120米": the time when the notice has one, the distance when its place and the device's are known.
  static std::string timeAndPlace(const PushInfoModel& data);
  void setColorWithIsRead(bool isRead);

  std::shared_ptr<ui::ImageView> headImageView() const { return headImageView_.lock(); }
  // In the layout only: no notice fills it.
  std::shared_ptr<ui::ImageView> contentImageView() const { return contentImageView_.lock(); }
  std::shared_ptr<ui::Label> valueLabel() const { return valueLabel_.lock(); }
  std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
  std::shared_ptr<ui::Label> descriptionLabel() const { return descriptionLabel_.lock(); }
  std::shared_ptr<ui::Button> deleteButton() const { return deleteButton_.lock(); }

 private:
  std::weak_ptr<ui::ImageView> headImageView_;
  std::weak_ptr<ui::ImageView> contentImageView_;
  std::weak_ptr<ui::Label> titleLabel_;
  std::weak_ptr<ui::Label> descriptionLabel_;
  std::weak_ptr<ui::Label> valueLabel_;
  std::weak_ptr<ui::Button> deleteButton_;
};
