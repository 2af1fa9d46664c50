#include "devserver/PointsHistory.h"

#include <algorithm>
#include <utility>

namespace devserver {

using platform::Json;

namespace {

// The block the allocator (glibc's) makes for `bytes` asked: with the word where it keeps the block's size, rounded
// up to 16 bytes, 32 at the least. What a record holds is counted in these, as the program holds it: a text of 16
// bytes and its end take 32.
constexpr size_t allocatorBlock(size_t bytes) {
  return std::max<size_t>(32, (bytes + sizeof(size_t) + 15) & ~size_t{15});
}

// What a text holds beside its object: nothing while it fits in the object itself, else the block of its bytes and
// their end.
size_t pointsTextBeside(const std::string& text) {
  return text.capacity() <= std::string().capacity() ? 0 : allocatorBlock(text.capacity() + 1);
}

}  // namespace

size_t PointsHistory::bytesOf(const Kept& kept) {
  // An account's records lie in its deque's blocks of 512 bytes' worth, whole records each (libstdc++'s).
  constexpr size_t kABlock = std::max<size_t>(1, 512 / sizeof(Kept));
  constexpr size_t kPlace = (allocatorBlock(kABlock * sizeof(Kept)) + kABlock - 1) / kABlock;
  const Record& r = kept.record;
  return kPlace + pointsTextBeside(r.related) + pointsTextBeside(r.remark) + pointsTextBeside(r.created) +
         pointsTextBeside(r.userId);
}

bool PointsHistory::add(const std::string& account, Record record, std::vector<Kept>* madeRoom) {
  auto found = records_.find(account);
  const std::deque<Kept>* held = found == records_.end() ? nullptr : &found->second;
  const uint64_t id = held && !held->empty() ? held->back().id + 1 : 1;
  Kept kept{id, std::move(record)};
  // The account's own oldest make room first, as many as its own bound says.
  size_t leaving = 0;
  const size_t staying = held ? std::min(held->size(), bounds_.perAccount - 1) : 0;
  if (held) {
    for (size_t i = 0; i + staying < held->size(); ++i) leaving += bytesOf((*held)[i]);
  }
  const size_t coming = bytesOf(kept);
  if (bytes_ - leaving + coming > bounds_.bytesInAll) return false;
  if (!held) found = records_.emplace(account, std::deque<Kept>()).first;
  auto& records = found->second;
  while (records.size() > staying) {
    bytes_ -= bytesOf(records.front());
    if (madeRoom) madeRoom->push_back(std::move(records.front()));
    records.pop_front();
  }
  records.push_back(std::move(kept));
  bytes_ += coming;
  return true;
}

void PointsHistory::takeBack(const std::string& account, std::vector<Kept> madeRoom) {
  const auto found = records_.find(account);
  if (found == records_.end()) return;
  auto& records = found->second;
  if (!records.empty()) {
    bytes_ -= bytesOf(records.back());
    records.pop_back();
  }
  for (auto kept = madeRoom.rbegin(); kept != madeRoom.rend(); ++kept) {
    bytes_ += bytesOf(*kept);
    records.push_front(std::move(*kept));
  }
  if (records.empty()) records_.erase(found);
}

bool PointsHistory::restore(const std::string& account, Kept kept) {
  auto found = records_.find(account);
  if (found != records_.end() &&
      (found->second.size() >= bounds_.perAccount || (!found->second.empty() && kept.id <= found->second.back().id))) {
    return false;
  }
  const size_t coming = bytesOf(kept);
  if (kept.id == 0 || bytes_ + coming > bounds_.bytesInAll) return false;
  if (found == records_.end()) found = records_.emplace(account, std::deque<Kept>()).first;
  found->second.push_back(std::move(kept));
  bytes_ += coming;
  return true;
}

void PointsHistory::forEach(
    const std::function<void(const std::string& account, const std::deque<Kept>& records)>& read) const {
  for (const auto& [account, records] : records_) read(account, records);
}

Json PointsHistory::page(const std::string& account, size_t first, size_t count) const {
  Json page = Json::array();
  const auto found = records_.find(account);
  if (found == records_.end()) return page;
  const auto& records = found->second;
  for (size_t i = first; i < records.size() && i < first + count; ++i) {
    const Kept& kept = records[records.size() - 1 - i];
    const Record& r = kept.record;
    Json entry = {{"ID", std::to_string(kept.id)},
                  {"RelatedID", r.related},
                  {"Remark", r.remark},
                  {"Type", std::to_string(r.type)}};
    if (!r.userId.empty()) entry["UserID"] = r.userId;
    entry["Value"] = std::to_string(r.value);
    entry["TotalValue"] = std::to_string(r.total);
    entry["Created"] = r.created;
    page.push_back(std::move(entry));
  }
  return page;
}

size_t PointsHistory::count(const std::string& account) const {
  const auto found = records_.find(account);
  return found == records_.end() ? 0 : found->second.size();
}

}  // namespace devserver
