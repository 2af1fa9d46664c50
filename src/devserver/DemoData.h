#pragma once

#include <string>
#include <string_view>

#include "platform/json/JsonFwd.h"
#include "platform/runtime/Clock.h"

namespace devserver {

// The small, coherent world the development server answers from: the demo router and the merchant bound to
// it, that merchant's coupons, nearby merchants and categories, the stores with hot-chat rooms and the rooms'
// chat logs, pushed notices, points and a configuration.
// Addresses in it are written with "{base}", which the server replaces by its own address, and its dates as spans
// from the moment the world was first made (fillInDates), so that it reads the same on every clock and in any year.
class DemoData {
 public:
  // The router the program's default device is joined to, and its WiFi name.
  static constexpr const char* kRouterBssid = "d4:ee:07:5a:10:01";
  static constexpr const char* kRouterSsid = "Velmo-Cafe";
  static constexpr const char* kCity = "深圳市";
  // The demo smart scale: its hardware address and the binding code printed on it, which the picture
  // devices/scale-code.png holds (tools/qrcode makes it).
  static constexpr const char* kScaleMac = "8CDE521A037F";
  static constexpr const char* kScaleCode = "authcode:VLM-S1-2026&rmac=8CDE521A037F";

  // The whole world as one JSON document. Never fails: the text is part of the program.
  static const platform::Json& world();
  // The same texts with "{base}" replaced by the server's address, in place.
  static void fillInBase(platform::Json& value, std::string_view base);
  // The world's dates, in place, as the phone's clock in `timeZone` shows them, each a fixed span from `made`, the
  // moment the world was first made: a text "{made-1d2h}" (days, hours and minutes before) becomes that moment
  // ("2026-01-14 06:00:00"), "{stamp made-1d2h}" its milliseconds since 1970, "{day+15}" the day that many days
  // after made's ("2026-01-30", "-" before), and "{day-15 10:00:00}" that day's moment at that time. Other texts
  // stay as they are.
  static void fillInDates(platform::Json& value, platform::WallTime made, const std::string& timeZone);
  // A message of a room's first history (the world's "chatLogs") as its sender's app wrote it: the chat's
  // envelope, for the conversation `room`, at the time historyStamp gives it.
  static std::string roomMessageEnvelope(const platform::Json& entry, const std::string& room);

  // When a message of a room's first history was said. The history is written on one day; it is said that many
  // days before the day of the clock it is made under (the running Process's: the real clock, or the manual
  // clock of `--fast`, whose day is in January), at the times of day it is written with, in China's time as the
  // demo world's times are. So what a person writes in a room, on either clock, comes after the room's history.
  static constexpr int kHistoryDaysBeforeNow = 3;
  struct HistoryStamp {
    std::string time;  // "yyyy-MM-dd HH:mm:ss"
    long long milliseconds = 0;
  };
  static HistoryStamp historyStamp(const platform::Json& entry);
};

}  // namespace devserver
