// A second row design for pushed notices: besides the picture, title and text it shows how long ago the
// notice came and how far its place is from the device's located place. No list uses it yet. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Clock.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class PushInfoModel;

class MessageTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kPlaceholderImage = "icon_failed_to_load.png";
  static constexpr double kReadWhite = 0.761;

  explicit MessageTableViewCell(std::string reuseIdentifier = "cellIdentifier");

  void configWithData(const PushInfoModel& data);
  // Title, text and time in grey when read, black otherwise.
  void setColorWithIsRead(bool isRead);

  // How long ago a time given in milliseconds since 1970 was, by calendar days, hours and minutes before now
  // (the process clock) in the device's time zone: "1个月前" from 31 days apart either way, "1周前" from 7
  // days, "<n>天前" from one day, then "今天" or "1天前" from an hour by whether the calendar day is today's,
  // else "刚刚". The words are looked up in the app's string table.
  static std::string getTimeDiffString(std::string_view milliseconds);
  // Milliseconds since 1970 as a text (read like a number: leading digits, else 0) → the date, in whole
  // seconds. Times beyond the clock's range are held at its ends.
  static platform::WallTime changeSpToTime(std::string_view milliseconds);
  // Whether both dates fall on the same calendar day in the device's time zone.
  static bool isSameDay(platform::WallTime date1, platform::WallTime date2);
  // The distance from the located place to a place given as "latitude,longitude"; none without a place, without
  // both coordinates of the located place, or when the text is not two numbers apart by one comma.
  static std::optional<std::string> distanceString(const std::optional<std::string>& place);
  // A distance in metres as the cell shows it: "10km以上" above 10000, whole kilometres from 1000 ("%dkm",
  // cut), whole metres below ("%dm").
  static std::string distanceText(double metres);

  const std::shared_ptr<ui::ImageView>& messageIcon() const { return messageIcon_; }
  const std::shared_ptr<ui::Label>& messageTitle() const { return messageTitle_; }
  const std::shared_ptr<ui::Label>& meesageDescription() const { return meesageDescription_; }
  const std::shared_ptr<ui::Label>& messageTime() const { return messageTime_; }
  const std::shared_ptr<ui::Label>& distanceLabel() const { return distanceLabel_; }

 private:
  std::shared_ptr<ui::ImageView> messageIcon_;
  std::shared_ptr<ui::Label> messageTitle_;
  std::shared_ptr<ui::Label> meesageDescription_;
  std::shared_ptr<ui::Label> messageTime_;
  std::shared_ptr<ui::Label> distanceLabel_;
};
