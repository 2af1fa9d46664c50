// The points records of every account ("/app/integral" adds one, the points history pages through them). An account
// keeps its newest `perAccount` records within `bytesPerAccount` (past either, its own oldest go); all accounts
// together keep at most `bytesInAll`, so that a local process that registers accounts (with the codes a person fixed
// for a script) and adds points to each cannot grow the server or its file past it. Past that the newcomer is
// refused (a new account's record, or one that its own bounds make no room for), never a record anyone has; one
// account alone, at its own bound, fills a fourteenth of the whole. Each record is
// counted as the bytes of its kept form, which its file holds; held compactly (its numbers as
// numbers, its texts as they came, each at most kMaxTextBytes), it takes no more in memory. Not thread-safe: the
// server's state guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/Json.h"

namespace devserver {

class PointsHistory {
 public:
  struct Bounds {
    size_t perAccount = 1000;
    // The app's own records (a message's id and title) take about 190 bytes kept: 1,000 of them fit. A record of
    // the longest texts takes about 700, or 3,300 when they are control characters, which JSON writes as six each.
    size_t bytesPerAccount = size_t{256} << 10;
    // With the accounts' totals, within the 4 MB its file may hold.
    size_t bytesInAll = size_t{3584} << 10;
  };
  // A record's texts as a request brings them (a message's id and title), each valid UTF-8 within this.
  static constexpr size_t kMaxTextBytes = 256;

  struct Record {
    long type = 0;
    long value = 0;
    long total = 0;  // the account's points after this record
    std::string related;
    std::string remark;
    std::string created;
    std::string userId;  // none for the records the app's requests add
  };

  // A record as it is kept, with its number in the account's history and the bytes of its kept form.
  struct Kept {
    uint64_t id;
    Record record;
    size_t bytes = 0;
  };

  PointsHistory() : PointsHistory(Bounds{}) {}
  explicit PointsHistory(Bounds bounds) : bounds_(bounds) {}
  const Bounds& bounds() const { return bounds_; }

  // The number the account's next record takes.
  uint64_t nextId(const std::string& account) const;
  // Keeps the account's new record, numbered nextId, its own oldest gone past its own bounds: false, with nothing
  // kept, when all accounts' records would then pass bytesInAll. `made room`, when given, receives those oldest, for
  // takeBack.
  bool add(const std::string& account, Record record, std::vector<Kept>* madeRoom = nullptr);
  // The account's newest record; null when it has none.
  const Kept* newest(const std::string& account) const;
  // Undoes the account's newest add: its newest record goes, and the records it made room for come back as its
  // oldest.
  void takeBack(const std::string& account, std::vector<Kept> madeRoom);
  // A record an earlier run kept, under its own number: false, with nothing kept, when the number does not come
  // after the account's newest, or the record would pass a bound (no run keeps one past them). With `makeRoom`, as
  // the run that added it did: the account's own oldest go past its own bounds first.
  bool restore(const std::string& account, Kept kept, bool makeRoom = false);
  // Every account's records, oldest first.
  void forEach(const std::function<void(const std::string& account, const std::deque<Kept>& records)>& read) const;
  // The account's records newest first, from the `first` to at most `count` of them, as the history's page lists them
  // (ID, RelatedID, Remark, Type, UserID when there is one, Value, TotalValue, Created).
  platform::Json page(const std::string& account, size_t first, size_t count) const;
  size_t count(const std::string& account) const;
  // A record's kept form, as its file and journal hold it, and the record a kept form holds: none unless each field
  // keeps to its rule (KeptFields.h), which `keeps` checks on the writer's side.
  static platform::Json keptForm(const Kept& kept);
  static std::optional<Kept> fromKeptForm(const platform::Json& entry);
  static bool keeps(const Kept& kept);
  // The bytes all records hold, as bytesInAll counts them.
  size_t bytes() const { return bytes_; }

 private:
  struct Account {
    std::deque<Kept> records;
    size_t bytes = 0;
  };

  Bounds bounds_;
  std::map<std::string, Account, std::less<>> records_;
  size_t bytes_ = 0;
};

}  // namespace devserver
