/*
 * Keeps each account's points records in order of id, oldest first, with a running byte count per
 * account and over all accounts. Each record's size is the length of its kept JSON form, and every
 * add or restore is checked against three bounds: records per account, bytes per account and bytes
 * in all. `add` drops the account's own oldest records to make room and can hand them back, so
 * `takeBack` can undo that add exactly. `restore` rebuilds the history from kept entries, which
 * `fromKeptForm` checks first. `page` reads the records newest first.
 */
#include "devserver/PointsHistory.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "devserver/KeptFields.h"
#include "platform/json/JsonParse.h"

namespace devserver {

using platform::Json;

// Ids of an account only grow: 1 for an account with no records, else one past its newest, so ids
// of dropped records are never reused while newer ones remain.
uint64_t PointsHistory::nextId(const std::string& account) const {
  const auto found = records_.find(account);
  return found == records_.end() || found->second.records.empty() ? 1 : found->second.records.back().id + 1;
}

Json PointsHistory::keptForm(const Kept& kept) {
  const Record& r = kept.record;
  return {{"id", kept.id},         {"type", r.type},         {"value", r.value},       {"total", r.total},
          {"related", r.related}, {"remark", r.remark},     {"created", r.created},   {"userId", r.userId}};
}

bool PointsHistory::keeps(const Kept& kept) {
  const Record& r = kept.record;
  // The id is capped at INT64_MAX before the signed check, so an id above it cannot turn negative
  // on the way.
  return keptPointsNumber(static_cast<int64_t>(std::min<uint64_t>(kept.id, INT64_MAX))) && keptPointsType(r.type) &&
         keptPoints(r.value) && keptPoints(r.total) && keptPointsText(r.related) && keptPointsText(r.remark) &&
         keptPointsMoment(r.created) && (r.userId.empty() || keptUserId(r.userId));
}

std::optional<PointsHistory::Kept> PointsHistory::fromKeptForm(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto number = [&entry](const char* key) -> std::optional<int64_t> {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<int64_t>();
  };
  const auto text = [&entry](const char* key) -> std::optional<std::string> {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  const auto id = number("id");
  const auto type = number("type");
  const auto value = number("value");
  const auto total = number("total");
  auto related = text("related");
  auto remark = text("remark");
  auto created = text("created");
  auto userId = text("userId");
  // Every field must be present with the right JSON type. A negative id is refused here, because
  // it would become a huge unsigned one.
  if (!id || *id < 0 || !type || !value || !total || !related || !remark || !created || !userId) return std::nullopt;
  Kept kept{static_cast<uint64_t>(*id),
            {*type, *value, *total, std::move(*related), std::move(*remark), std::move(*created), std::move(*userId)}};
  if (!keeps(kept)) return std::nullopt;
  // The size counted is that of the form as this class writes it, not the entry's own text, so
  // `add` and `restore` measure alike.
  kept.bytes = platform::dumpJson(keptForm(kept)).size();
  return kept;
}

bool PointsHistory::add(const std::string& account, Record record, std::vector<Kept>* madeRoom) {
  auto found = records_.find(account);
  const std::deque<Kept>* held = found == records_.end() ? nullptr : &found->second.records;
  const size_t heldBytes = held ? found->second.bytes : 0;
  const size_t heldCount = held ? held->size() : 0;
  Kept kept{nextId(account), std::move(record)};
  kept.bytes = platform::dumpJson(keptForm(kept)).size();
  // The account's own oldest make room, as many as its own bounds say.
  size_t leaving = 0;
  size_t going = 0;
  // Counts the oldest records to drop, without touching any yet. With perAccount 3 and three
  // records held, the first pass sees 3 - 0 + 1 = 4 > 3 and drops one; the next sees 3 and stops,
  // unless the bytes still exceed the account's bound.
  for (; going < heldCount && (heldCount - going + 1 > bounds_.perAccount ||
                               heldBytes - leaving + kept.bytes > bounds_.bytesPerAccount);
       ++going) {
    leaving += (*held)[going].bytes;
  }
  // Dropping every record may still not be enough, and the total over all accounts is eased only
  // by this account's own drops. On failure nothing has changed.
  if (heldBytes - leaving + kept.bytes > bounds_.bytesPerAccount || bytes_ - leaving + kept.bytes > bounds_.bytesInAll) {
    return false;
  }
  if (!held) found = records_.emplace(account, Account()).first;
  Account& own = found->second;
  for (; going > 0; --going) {
    own.bytes -= own.records.front().bytes;
    bytes_ -= own.records.front().bytes;
    // Dropped records leave oldest first, so `madeRoom` holds them in their old order for
    // `takeBack`.
    if (madeRoom) madeRoom->push_back(std::move(own.records.front()));
    own.records.pop_front();
  }
  own.bytes += kept.bytes;
  bytes_ += kept.bytes;
  own.records.push_back(std::move(kept));
  return true;
}

const PointsHistory::Kept* PointsHistory::newest(const std::string& account) const {
  const auto found = records_.find(account);
  // The pointer is valid only until the account's records next change.
  return found == records_.end() || found->second.records.empty() ? nullptr : &found->second.records.back();
}

void PointsHistory::takeBack(const std::string& account, std::vector<Kept> madeRoom) {
  const auto found = records_.find(account);
  if (found == records_.end()) return;
  Account& own = found->second;
  // Removes the newest record, which is taken to be the one the matching `add` pushed.
  if (!own.records.empty()) {
    own.bytes -= own.records.back().bytes;
    bytes_ -= own.records.back().bytes;
    own.records.pop_back();
  }
  // Pushing in reverse to the front restores the old order: for `madeRoom` [a, b], b goes in first
  // and then a, giving a, b, and then the rest.
  for (auto kept = madeRoom.rbegin(); kept != madeRoom.rend(); ++kept) {
    own.bytes += kept->bytes;
    bytes_ += kept->bytes;
    own.records.push_front(std::move(*kept));
  }
  if (own.records.empty()) records_.erase(found);
}

bool PointsHistory::restore(const std::string& account, Kept kept, bool makeRoom) {
  auto found = records_.find(account);
  if (makeRoom && found != records_.end()) {
    Account& own = found->second;
    while (!own.records.empty() && (own.records.size() + 1 > bounds_.perAccount ||
                                    own.bytes + kept.bytes > bounds_.bytesPerAccount)) {
      // Room is made only for an id newer than the account's newest, so an entry out of order
      // cannot push older records out.
      if (kept.id <= own.records.back().id) return false;
      own.bytes -= own.records.front().bytes;
      bytes_ -= own.records.front().bytes;
      own.records.pop_front();
    }
  }
  // Without `makeRoom`, a full account refuses the entry. Ids must rise strictly within an
  // account.
  if (found != records_.end() &&
      (found->second.records.size() >= bounds_.perAccount ||
       found->second.bytes + kept.bytes > bounds_.bytesPerAccount ||
       (!found->second.records.empty() && kept.id <= found->second.records.back().id))) {
    return false;
  }
  // Id 0 is refused, since `nextId` never gives it. A single record larger than an account's whole
  // bound is refused as well.
  if (kept.id == 0 || kept.bytes > bounds_.bytesPerAccount || bytes_ + kept.bytes > bounds_.bytesInAll) return false;
  if (found == records_.end()) found = records_.emplace(account, Account()).first;
  found->second.bytes += kept.bytes;
  bytes_ += kept.bytes;
  found->second.records.push_back(std::move(kept));
  return true;
}

void PointsHistory::forEach(
    const std::function<void(const std::string& account, const std::deque<Kept>& records)>& read) const {
  for (const auto& [account, own] : records_) read(account, own.records);
}

Json PointsHistory::page(const std::string& account, size_t first, size_t count) const {
  Json page = Json::array();
  const auto found = records_.find(account);
  if (found == records_.end()) return page;
  const auto& records = found->second.records;
  // `i` counts from the newest record. With ids 1 to 5, first 1 and count 2 give ids 4 and then 3.
  for (size_t i = first; i < records.size() && i < first + count; ++i) {
    const Kept& kept = records[records.size() - 1 - i];
    const Record& r = kept.record;
    Json entry = {{"ID", std::to_string(kept.id)},
                  {"RelatedID", r.related},
                  {"Remark", r.remark},
                  {"Type", std::to_string(r.type)}};
    if (!r.userId.empty()) entry["UserID"] = r.userId;
    // Numbers are written as text. `UserID` appears only when there is one.
    entry["Value"] = std::to_string(r.value);
    entry["TotalValue"] = std::to_string(r.total);
    entry["Created"] = r.created;
    page.push_back(std::move(entry));
  }
  return page;
}

size_t PointsHistory::count(const std::string& account) const {
  const auto found = records_.find(account);
  return found == records_.end() ? 0 : found->second.records.size();
}

}  // namespace devserver
