// The points of the demo world that the development server keeps across runs in its data directory: each account's
// points records and its total ("points.json", and each point earned since as a line of "points.journal"), the demo
// account's dozen check-ins among them, made from the moment the world was first made; and that moment itself
// ("world.json"), which every other date of the demo world is a fixed span from (DemoData::fillInDates). So what a
// person earned shows in the next run, and the history's past rows and the world's dates read the same from one
// launch and one day to the next.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devserver/DevServerState.h"
#include "devserver/KeptFields.h"
#include "devserver/WorldTime.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Console.h"

namespace devserver {

using platform::Json;

namespace {

constexpr const char* kWorldFile = "world.json";
constexpr const char* kPointsFile = "points.json";
constexpr const char* kPointsJournalFile = "points.journal";

// The demo account's dozen daily check-ins, more than one page of the points history, so its paging shows in
// `velmo`: one a morning on each of the twelve days before the day the world was made, so that what is earned
// then tops them.
void seedPoints(ServerState& state) {
  constexpr int kCheckIns = 12;
  constexpr long kPerCheckIn = 5;
  const Json& accounts = state.world["accounts"];
  if (!accounts.is_array() || accounts.empty()) return;
  const std::string phone = fieldText(accounts[0], "phone");
  const PhoneDates dates(state.timeZone);
  long total = 0;
  for (int day = 1; day <= kCheckIns; ++day) {
    total += kPerCheckIn;
    const auto morning = dates.dayAt(state.worldMade, kCheckIns + 1 - day, "09:00:00");
    state.pointsHistory.add(phone, {1, kPerCheckIn, total, "", "每日签到送墨币",
                                    dates.time(morning.value_or(state.worldMade)), fieldText(accounts[0], "userId")});
  }
  state.points[phone] = total;
}

// The points file's text: every account's records and total, and the number of the journal's newest line they
// hold; none, with a console line, when a field is none the reader takes or the file would pass its bound. Written
// record by record, never as one document in memory, which would hold several times the file.
std::optional<std::string> pointsFileText(const PointsHistory& history,
                                          const std::map<std::string, long, std::less<>>& totals, uint64_t through) {
  std::map<std::string, const std::deque<PointsHistory::Kept>*, std::less<>> recordsOf;
  history.forEach([&](const std::string& phone, const std::deque<PointsHistory::Kept>& records) {
    recordsOf.emplace(phone, &records);
  });
  std::string text = "{\"accounts\":{";
  bool readable = true;
  bool first = true;
  for (const auto& [phone, total] : totals) {
    readable = readable && keptPhone(phone) && keptPoints(total);
    text += (first ? "" : ",") + platform::dumpJson(phone) + ":{\"records\":[";
    first = false;
    if (const auto records = recordsOf.find(phone); records != recordsOf.end()) {
      for (const auto& kept : *records->second) {
        readable = readable && PointsHistory::keeps(kept);
        text += (&kept == &records->second->front() ? "" : ",") + platform::dumpJson(PointsHistory::keptForm(kept));
      }
      recordsOf.erase(records);
    }
    text += "],\"total\":" + std::to_string(total) + "}";
  }
  // Records with no total are none the server makes.
  readable = readable && recordsOf.empty();
  text += "},\"through\":" + std::to_string(through) + "}";
  if (!readable) {
    refuseKeptFile(kPointsFile, "a points record holds a field its reader would refuse");
    return std::nullopt;
  }
  if (text.size() > kMaxKeptFileBytes) {
    refuseKeptFile(kPointsFile, "it would pass the size its reader takes");
    return std::nullopt;
  }
  return text;
}

// What a points file holds, taken whole or not at all: each account's total and records by their rules and within
// the bounds, and the journal's newest line it holds. False at the first part its writer would never have written.
bool takePointsFile(const Json& kept, PointsHistory& history, std::map<std::string, long, std::less<>>& totals,
                    uint64_t& through) {
  const auto accounts = kept.find("accounts");
  if (accounts == kept.end() || !accounts->is_object()) return false;
  // A file of an earlier version holds no journal's lines.
  through = 0;
  if (const auto held = kept.find("through"); held != kept.end()) {
    if (!held->is_number_unsigned()) return false;
    through = held->get<uint64_t>();
  }
  for (const auto& [phone, entry] : accounts->items()) {
    if (!keptPhone(phone) || !entry.is_object()) return false;
    const auto total = entry.find("total");
    const auto records = entry.find("records");
    if (total == entry.end() || !total->is_number_integer() || !keptPoints(total->get<int64_t>()) ||
        records == entry.end() || !records->is_array()) {
      return false;
    }
    totals[phone] = total->get<int64_t>();
    for (const auto& record : *records) {
      auto taken = PointsHistory::fromKeptForm(record);
      if (!taken || !history.restore(phone, std::move(*taken))) return false;
    }
  }
  return true;
}

// The journal's lines after the file's (those numbered past `through`), each a point earned after the file was
// written, onto the records as the run that earned them added them. False at the first line its writer would never
// have written; `last` is then the newest number taken.
bool takeJournal(const std::vector<std::string>& lines, PointsHistory& history,
                 std::map<std::string, long, std::less<>>& totals, uint64_t through, uint64_t& last) {
  last = through;
  uint64_t previous = 0;
  for (const std::string& text : lines) {
    const auto line = platform::parseJson(text);
    if (!line || !line->is_object()) return false;
    const auto number = line->find("n");
    const auto record = line->find("record");
    const std::string phone = fieldText(*line, "phone");
    if (number == line->end() || !number->is_number_unsigned() || number->get<uint64_t>() <= previous ||
        record == line->end() || !keptPhone(phone)) {
      return false;
    }
    previous = number->get<uint64_t>();
    auto taken = PointsHistory::fromKeptForm(*record);
    if (!taken) return false;
    // Written into the file already (a kill came between the file's write and the journal's new start).
    if (previous <= through) continue;
    const long total = taken->record.total;
    if (!history.restore(phone, std::move(*taken), true)) return false;
    totals[phone] = total;
    last = previous;
  }
  return true;
}

// A kept points file the reader does not take whole is set aside whole, never dropped nor read in part.
void setPointsFileAside(const ServerState& state, const char* name, const char* why) {
  const auto aside = platform::fs::keepDamaged(state.dataDirectory / name);
  platform::consoleLog("the development server's %s %s; %s%s", name, why, aside ? "kept as " : "could not be moved aside",
                       aside ? aside->filename().c_str() : "");
}

// The journal's length past which its lines are written into the file: as long as the file was when last written,
// so that the file is rewritten once for as many bytes appended, never once a point.
constexpr size_t kLeastFoldBytes = size_t{256} << 10;
constexpr size_t kMostFoldBytes = size_t{2} << 20;

size_t foldAt(const ServerState& state) {
  return std::clamp(state.pointsFileBytes, kLeastFoldBytes, kMostFoldBytes);
}

// Writes the points the journal holds into the file, once it has grown past foldAt, while other points are earned
// beside it: what it writes is copied under the state's lock, only once it is on the disk, and made and written
// outside the lock. Call without the state's lock.
void foldPointsIfDue(ServerState& state) {
  PointsHistory history;
  std::map<std::string, long, std::less<>> totals;
  uint64_t through = 0;
  size_t bytes = 0;
  uint64_t ticket = 0;
  uint64_t takeBacks = 0;
  {
    std::lock_guard lock(state.mutex);
    if (state.pointsFolding || !state.pointsJournal || state.pointsJournal->size() < foldAt(state)) return;
    state.pointsFolding = true;
    history = state.pointsHistory;
    totals = state.points;
    through = state.pointsLines;
    bytes = state.pointsJournal->size();
    ticket = state.pointsJournal->newestTicket();
    takeBacks = state.pointsJournal->takeBacks();
  }
  // Only lines the disk holds, which nothing takes back any more, go into the file; none taken back since the copy.
  std::optional<std::string> text;
  if (state.pointsJournal->sync(ticket, false) && state.pointsJournal->takeBacks() == takeBacks) {
    text = pointsFileText(history, totals, through);
  }
  const bool written = text && writeKeptText(state, kPointsFile, *text);
  std::lock_guard lock(state.mutex);
  if (written && state.pointsJournal->dropThrough(bytes)) state.pointsFileBytes = text->size();
  state.pointsFolding = false;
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
  std::lock_guard lock(state.mutex);
  if (state.dataDirectory.empty()) {
    seedPoints(state);
    return;
  }
  PointsHistory history(state.pointsHistory.bounds());
  std::map<std::string, long, std::less<>> totals;
  uint64_t through = 0;
  bool fromFile = false;
  if (const auto kept = readKeptFile(state, kPointsFile)) {
    fromFile = takePointsFile(*kept, history, totals, through);
    if (!fromFile) {
      setPointsFileAside(state, kPointsFile, "holds what its writer never writes");
      history = PointsHistory(state.pointsHistory.bounds());
      totals.clear();
      through = 0;
    } else {
      state.pointsFileBytes = platform::fs::totalSize(state.dataDirectory / kPointsFile);
    }
  }
  state.pointsHistory = std::move(history);
  state.points = std::move(totals);
  // The world's first launch (or its file lost): the history it starts with, made from the world's moment, and
  // written only with the first point earned.
  if (!fromFile) seedPoints(state);

  const auto journal = state.dataDirectory / kPointsJournalFile;
  const auto lines = PointsJournal::read(journal);
  uint64_t last = through;
  if (lines) {
    PointsHistory history = state.pointsHistory;
    auto totals = state.points;
    if (takeJournal(*lines, history, totals, through, last)) {
      state.pointsHistory = std::move(history);
      state.points = std::move(totals);
    } else {
      setPointsFileAside(state, kPointsJournalFile, "holds a line its writer never writes");
      last = through;
    }
  }
  state.pointsLines = last;
  // What the journal holds goes into the file, and the journal starts again empty: a launch after points were
  // earned, or after a kill cut a line short.
  if (platform::fs::totalSize(journal) == 0 || platform::fs::entryKind(journal) != platform::fs::EntryKind::File) return;
  const auto text = pointsFileText(state.pointsHistory, state.points, last);
  if (!text || !writeKeptText(state, kPointsFile, *text)) return;
  state.pointsFileBytes = text->size();
  state.pointsJournal = std::make_unique<PointsJournal>(journal, state.mutex);
  state.pointsJournal->dropThrough(state.pointsJournal->size());
}

Earned earnPoints(ServerState& state, const std::string& phone, PointsHistory::Record record) {
  const long value = record.value;
  uint64_t ticket = 0;
  Earned earned{Earned::Kept, value, 0};
  {
    std::lock_guard lock(state.mutex);
    // Past the account's bound its oldest records go and the total stays; past all accounts' the record is
    // refused, and the points with it.
    const auto held = state.points.find(phone);
    const bool hadPoints = held != state.points.end();
    const long before = hadPoints ? held->second : 0;
    record.total = before + value;
    earned.total = record.total;
    std::vector<PointsHistory::Kept> madeRoom;
    if (!keptPoints(record.total) || !state.pointsHistory.add(phone, std::move(record), &madeRoom)) {
      earned.outcome = Earned::Full;
      return earned;
    }
    state.points[phone] = earned.total;
    if (state.dataDirectory.empty()) return earned;
    PointsJournal::Undo undo = [&state, phone, hadPoints, before, madeRoom = std::move(madeRoom)]() mutable {
      state.pointsHistory.takeBack(phone, std::move(madeRoom));
      if (hadPoints) {
        state.points[phone] = before;
      } else {
        state.points.erase(phone);
      }
    };
    const PointsHistory::Kept& kept = *state.pointsHistory.newest(phone);
    std::optional<uint64_t> appended;
    if (PointsHistory::keeps(kept) && keptPhone(phone)) {
      if (!state.pointsJournal) {
        makeDataDirectory(state);
        state.pointsJournal = std::make_unique<PointsJournal>(state.dataDirectory / kPointsJournalFile, state.mutex);
      }
      const Json line = {{"n", state.pointsLines + 1}, {"phone", phone}, {"record", PointsHistory::keptForm(kept)}};
      appended = state.pointsJournal->append(platform::dumpJson(line), undo);
    } else {
      refuseKeptFile(kPointsJournalFile, "a points record holds a field its reader would refuse");
    }
    if (!appended) {
      undo();
      earned.outcome = Earned::Unwritten;
      return earned;
    }
    ++state.pointsLines;
    ticket = *appended;
  }
  // Confirmed once on the disk, asked outside the lock, together with the points earned meanwhile.
  if (!state.pointsJournal->sync(ticket)) {
    earned.outcome = Earned::Unwritten;
    return earned;
  }
  foldPointsIfDue(state);
  return earned;
}

}  // namespace devserver
