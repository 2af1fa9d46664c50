// The points of the demo world that the development server keeps across runs in its data directory: each account's
// points records and its total ("points.json"), the demo account's dozen check-ins among them, made once when the
// world was first made; and that moment itself ("world.json"), which every other date of the demo world is a fixed
// span from (DemoData::fillInDates). So what a person earned shows in the next run, and the history's past rows and
// the world's dates read the same from one launch and one day to the next.
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "devserver/DevServerState.h"
#include "devserver/KeptFields.h"
#include "devserver/WorldTime.h"
#include "platform/json/Json.h"
#include "platform/runtime/Clock.h"

namespace devserver {

using platform::Json;

namespace {

constexpr const char* kWorldFile = "world.json";
constexpr const char* kPointsFile = "points.json";

// The demo account's dozen daily check-ins, more than one page of the points history, so its paging shows in
// `velmo`: one a morning on each of the twelve days before the day the world was made, so that what is earned
// then tops them.
void seedPoints(ServerState& state) {
  constexpr int kCheckIns = 12;
  constexpr long kPerCheckIn = 5;
  const Json& accounts = state.world["accounts"];
  if (!accounts.is_array() || accounts.empty()) return;
  const std::string phone = fieldText(accounts[0], "phone");
  long total = 0;
  for (int day = 1; day <= kCheckIns; ++day) {
    total += kPerCheckIn;
    const auto morning = phoneDayAt(state.worldMade, kCheckIns + 1 - day, "09:00:00", state.timeZone);
    state.pointsHistory.add(
        phone, {1, kPerCheckIn, total, "", "每日签到送墨币",
                phoneTime(morning.value_or(state.worldMade), state.timeZone), fieldText(accounts[0], "userId")});
  }
  state.points[phone] = total;
}

// A record of the file, as its reader takes it back: each field by its rule; none for anything else.
std::optional<PointsHistory::Kept> keptRecord(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto number = [&entry](const char* key) -> std::optional<int64_t> {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<int64_t>();
  };
  const auto id = number("id");
  const auto type = number("type");
  const auto value = number("value");
  const auto total = number("total");
  if (!id || !keptPointsNumber(*id) || !type || !keptPointsType(*type) || !value || !keptPoints(*value) || !total ||
      !keptPoints(*total)) {
    return std::nullopt;
  }
  PointsHistory::Record record{*type,
                               *value,
                               *total,
                               fieldText(entry, "related"),
                               fieldText(entry, "remark"),
                               fieldText(entry, "created"),
                               fieldText(entry, "userId")};
  if (!keptPointsText(record.related) || !keptPointsText(record.remark) || !keptPointsMoment(record.created) ||
      (!record.userId.empty() && !keptUserId(record.userId))) {
    return std::nullopt;
  }
  return PointsHistory::Kept{static_cast<uint64_t>(*id), std::move(record)};
}

// The whole file's text, each field checked by the rule its reader takes it back with; none, with a console line,
// when a field is none the reader takes or the file would pass its bound. Call with the state's lock held.
std::optional<std::string> pointsText(const ServerState& state) {
  Json accounts = Json::object();
  bool readable = true;
  state.pointsHistory.forEach([&](const std::string& phone, const std::deque<PointsHistory::Kept>& records) {
    Json list = Json::array();
    for (const auto& [id, r] : records) {
      readable = readable && keptPointsNumber(static_cast<int64_t>(id)) && keptPointsType(r.type) &&
                 keptPoints(r.value) && keptPoints(r.total) && keptPointsText(r.related) && keptPointsText(r.remark) &&
                 keptPointsMoment(r.created) && (r.userId.empty() || keptUserId(r.userId));
      list.push_back({{"id", id},
                      {"type", r.type},
                      {"value", r.value},
                      {"total", r.total},
                      {"related", r.related},
                      {"remark", r.remark},
                      {"created", r.created},
                      {"userId", r.userId}});
    }
    accounts[phone] = {{"records", std::move(list)}};
  });
  for (const auto& [phone, total] : state.points) {
    readable = readable && keptPhone(phone) && keptPoints(total);
    accounts[phone]["total"] = total;
    if (!accounts[phone].contains("records")) accounts[phone]["records"] = Json::array();
  }
  if (!readable) {
    refuseKeptFile(kPointsFile, "a points record holds a field its reader would refuse");
    return std::nullopt;
  }
  return keptFileText(kPointsFile, Json{{"accounts", std::move(accounts)}});
}

// The accounts' points the file keeps, into the state: an account the world has, with its total and each record
// its rules take, newest last. Call with the state's lock held.
void takeKeptPoints(ServerState& state, const Json& kept) {
  const auto accounts = kept.find("accounts");
  if (accounts == kept.end() || !accounts->is_object()) return;
  std::set<std::string, std::less<>> phones;
  for (const auto& account : state.world["accounts"]) phones.insert(fieldText(account, "phone"));
  for (const auto& [phone, entry] : accounts->items()) {
    if (!phones.contains(phone) || !entry.is_object()) continue;
    const auto total = entry.find("total");
    if (total == entry.end() || !total->is_number_integer() || !keptPoints(total->get<int64_t>())) continue;
    state.points[phone] = total->get<int64_t>();
    const auto records = entry.find("records");
    if (records == entry.end() || !records->is_array()) continue;
    for (const auto& record : *records) {
      if (auto taken = keptRecord(record)) state.pointsHistory.restore(phone, std::move(*taken));
    }
  }
}

}  // namespace

void keepWorldMade(ServerState& state) {
  if (const auto kept = readKeptFile(state, kWorldFile)) {
    const auto made = kept->find("made");
    if (made != kept->end() && made->is_number_integer() && keptWorldMade(made->get<int64_t>())) {
      state.worldMade = momentOfMilliseconds(made->get<int64_t>());
      return;
    }
  }
  // Made now, on the running app's clock: the manual clock's first morning, or the real day.
  const int64_t now = millisecondsOf(platform::currentWallTime());
  state.worldMade = momentOfMilliseconds(now);
  if (!keptWorldMade(now)) return;
  std::lock_guard lock(state.mutex);
  writeKeptFile(state, kWorldFile, Json{{"made", now}});
}

void loadSavedPoints(ServerState& state) {
  const auto kept = readKeptFile(state, kPointsFile);
  std::lock_guard lock(state.mutex);
  if (kept) {
    takeKeptPoints(state, *kept);
    return;
  }
  // The world's first launch (or its file lost): the history it starts with, kept at once.
  seedPoints(state);
  if (auto text = pointsText(state); text && !state.dataDirectory.empty()) {
    makeDataDirectory(state);
    state.keptFiles.stage(state.dataDirectory / kPointsFile, std::move(*text));
  }
}

void savePoints(ServerState& state, KeptFileWriter::Undo undo) {
  if (state.dataDirectory.empty()) return;
  makeDataDirectory(state);
  // Made by the writer under the state's lock, once for the changes waiting: a file past its bound is refused
  // there, and every change it would have held with it.
  state.keptFiles.stage(
      state.dataDirectory / kPointsFile, [&state] { return pointsText(state); }, std::move(undo));
}

}  // namespace devserver
