// The smart scale's router methods of the development server: the demo scale is known by its hardware address,
// and the demo account's weighings are dated back from the day a request asks up to (the phone's today when it names
// none), so the history always reaches the app's today.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "devserver/DevServerState.h"
#include "devserver/WorldTime.h"
#include "platform/runtime/Clock.h"

namespace devserver {

using platform::Json;

namespace {

// The address without separators, in capitals, so "8c:de:52:1a:03:7f" and "8CDE521A037F" are one scale.
std::string plainMac(const std::string& mac) {
  std::string plain;
  for (char c : mac) {
    if (c == ':' || c == '-') continue;
    plain += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return plain;
}

std::optional<std::chrono::sys_days> day(const std::string& text) {
  if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year{std::stoi(text.substr(0, 4))},
                                         std::chrono::month{static_cast<unsigned>(std::stoi(text.substr(4, 2)))},
                                         std::chrono::day{static_cast<unsigned>(std::stoi(text.substr(6, 2)))}};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days(date);
}

std::string dayText(std::chrono::sys_days date) {
  const std::chrono::year_month_day ymd(date);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return text;
}

// The phone's today, in its zone: a request that names no last day asks up to it.
std::chrono::sys_days phoneToday(const std::string& timeZone) {
  const platform::WallTime now = platform::currentWallTime();
  std::string text = phoneDay(now, 0, timeZone);
  std::erase(text, '-');
  return day(text).value_or(std::chrono::floor<std::chrono::days>(now));
}

Json history(const Json& scale, const Json& fields, const std::string& timeZone) {
  Json list = Json::array();
  if (fieldText(fields, "userId") != scale.value("owner", "")) return list;
  const auto end = day(fieldText(fields, "endDate")).value_or(phoneToday(timeZone));
  const auto start = day(fieldText(fields, "startDate"));
  // Oldest first, as the scale's server keeps them.
  const Json& readings = scale["history"];
  for (auto it = readings.rbegin(); it != readings.rend(); ++it) {
    const auto taken = end - std::chrono::days{it->value("daysAgo", 0)};
    if (start && taken < *start) continue;
    const std::string date = dayText(taken);
    list.push_back({{"id", "h" + date},
                    {"userId", scale["owner"]},
                    {"height", scale["height"]},
                    {"weight", (*it)["weight"]},
                    {"bodyFat", (*it)["bodyFat"]},
                    {"date", date},
                    {"currentDate", date}});
  }
  return list;
}

}  // namespace

std::optional<Json> scaleReply(ServerState& state, const std::string& method, const Json& fields) {
  if (method.rfind("tarka.steelyard.", 0) != 0) return std::nullopt;
  std::lock_guard lock(state.mutex);
  const Json& scale = state.world["scale"];
  const bool knownScale = plainMac(fieldText(fields, "smac")) == scale.value("mac", "");
  if (method == "tarka.steelyard.heartbeat.data" || method == "tarka.steelyard.basic.data.set") return routerSuccess();
  if (method == "tarka.steelyard.scan.qr.code") {
    if (!knownScale) return routerFailure("SCALE_UNKNOWN", "未识别的体重秤");
    return routerSuccess({{"result", "1"}});
  }
  if (method == "tarka.steelyard.current.data.get") {
    if (!knownScale) return routerFailure("SCALE_UNKNOWN", "未识别的体重秤");
    return routerSuccess(
        {{"height", scale["height"]}, {"weight", scale["weight"]}, {"bodyFat", scale["bodyFat"]}, {"result", "1"}});
  }
  if (method == "tarka.steelyard.data.get") {
    return routerSuccess(
        {{"height", scale["height"]}, {"weight", scale["weight"]}, {"bodyFat", scale["bodyFat"]}, {"result", "1"}});
  }
  if (method == "tarka.steelyard.history.data.get") {
    return routerSuccess({{"userHealthList", history(scale, fields, state.timeZone)}, {"weight", scale["weight"]}});
  }
  if (method == "tarka.steelyard.basic.data.get") {
    return routerSuccess({{"sex", scale["sex"]}, {"birthday", scale["birthday"]}, {"weight", scale["targetWeight"]}});
  }
  return routerFailure("METHOD_UNKNOWN", "未知的接口: " + method);
}

}  // namespace devserver
