/*
 * Builds the inbox row's views at fixed frames inside the content view and keeps only weak
 * pointers to them. configWithData then fills them from a PushInfoModel: the texts, the picture
 * with a placeholder, the time-and-distance line and the read colouring. Each access locks its
 * pointer, so a view that is no longer alive is simply skipped.
 */
#include "views/NotificationCell.h"

#include "core/storage/PushInfoModel.h"
#include "platform/imaging/WebImage.h"
#include "platform/ui/Image.h"
#include "views/MessageTableViewCell.h"

namespace {

// Makes a view at `frame`, hands it to the content view, which owns it, and returns the new
// pointer so the caller can set it up.
template <class V>
std::shared_ptr<V> addPlaced(ui::View& content, ui::Rect frame) {
  auto view = std::make_shared<V>(frame);
  content.addSubview(view);
  return view;
}

}  // namespace

NotificationCell::NotificationCell() : TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
  ui::View& content = *contentView();
  auto head = addPlaced<ui::ImageView>(content, {10, 12, 60, 60});
  auto title = addPlaced<ui::Label>(content, {80, 12, 180, 20});
  title->setFont(ui::Font::systemFont(15));
  auto description = addPlaced<ui::Label>(content, {80, 34, 180, 32});
  description->setFont(ui::Font::systemFont(13));
  description->setNumberOfLines(2);
  auto value = addPlaced<ui::Label>(content, {80, 66, 180, 14});
  value->setFont(ui::Font::systemFont(11));
  // The right column, x 266 to 310, leaves a 10-point margin on a 320-point row and starts 6
  // points after the 180-point texts end at 260.
  auto picture = addPlaced<ui::ImageView>(content, {266, 12, 44, 20});
  auto remove = addPlaced<ui::Button>(content, {266, 40, 44, 32});
  remove->setTitle("删除", ui::ControlState::Normal);
  remove->setTitleColor(ui::Color::withWhite(kReadWhite, 1), ui::ControlState::Normal);
  remove->titleLabel()->setFont(ui::Font::systemFont(13));
  // Stored last, as weak pointers; the locals' strong references end with the constructor.
  headImageView_ = head;
  titleLabel_ = title;
  descriptionLabel_ = description;
  valueLabel_ = value;
  contentImageView_ = picture;
  deleteButton_ = remove;
}

void NotificationCell::awakeFromNib() {
  if (auto head = headImageView()) {
    head->setCornerRadius(5);
    head->setClipsToBounds(true);
  }
}

void NotificationCell::configWithData(const PushInfoModel& data) {
  if (auto title = titleLabel()) title->setText(data.MessageTitle.value_or(""));
  if (auto description = descriptionLabel()) description->setText(data.alert.value_or(""));
  if (auto value = valueLabel()) value->setText(timeAndPlace(data));
  if (auto head = headImageView()) {
    platform::imaging::setImageWithURL(*head, data.LogoUrl.value_or(""), ui::Image::named(kPlaceholderImage));
  }
  // The colour is set on every fill, so a reused row drops the previous notice's read state.
  setColorWithIsRead(data.isReading);
}

std::string NotificationCell::timeAndPlace(const PushInfoModel& data) {
  // A notice without a time says nothing of when it came rather than a time from the clock's start.
  std::string line = data.date && !data.date->empty() ? MessageTableViewCell::getTimeDiffString(*data.date) : "";
  // The two spaces appear only when a time came first, so a place alone shows as just its
  // distance.
  if (auto distance = MessageTableViewCell::distanceString(data.geo)) line += (line.empty() ? "" : "  ") + *distance;
  return line;
}

void NotificationCell::setColorWithIsRead(bool isRead) {
  const ui::Color color = isRead ? ui::Color::withWhite(kReadWhite, 1) : ui::Color::blackColor();
  for (const auto& label : {titleLabel(), descriptionLabel(), valueLabel()}) {
    if (label) label->setTextColor(color);
  }
}
