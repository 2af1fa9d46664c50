// The points records of every account ("/app/integral" adds one, the points history pages through them). An account
// keeps its newest `perAccount` records (past it, its own oldest goes); all accounts together keep at most
// `bytesInAll` bytes of records, as they are held, and past that a new record is refused, never one a person has
// taken: a local process that registers accounts (with the codes a person fixed for a script) and adds points to
// each cannot grow the server past it. Each record is held compactly (its numbers as numbers, its texts as they came,
// each at most kMaxTextBytes), and counted as the allocator holds it. Not thread-safe: the server's state guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/json/Json.h"

namespace devserver {

class PointsHistory {
 public:
  struct Bounds {
    size_t perAccount = 1000;
    // A record with both texts at their bound holds about 740 bytes here, counted as the allocator makes them, so
    // 11,000 of those, or some 30,000 of the app's own (a message's id and title, about 280 bytes).
    size_t bytesInAll = size_t{8} << 20;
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

  // A record as it is kept, with its number in the account's history.
  struct Kept {
    uint64_t id;
    Record record;
  };

  PointsHistory() : PointsHistory(Bounds{}) {}
  explicit PointsHistory(Bounds bounds) : bounds_(bounds) {}

  // Keeps the account's new record, numbered on from its newest: false, with nothing kept, when all accounts'
  // records would then pass bytesInAll (the account's own oldest gone first, past perAccount). `made room`, when
  // given, receives those oldest, for takeBack.
  bool add(const std::string& account, Record record, std::vector<Kept>* madeRoom = nullptr);
  // Undoes the account's newest add: its newest record goes, and the records it made room for come back as its
  // oldest.
  void takeBack(const std::string& account, std::vector<Kept> madeRoom);
  // A record an earlier run kept, under its own number: false, with nothing kept, when the number does not come
  // after the account's newest, or the record would pass a bound (the account's own then, not its oldest going).
  bool restore(const std::string& account, Kept kept);
  // Every account's records, oldest first.
  void forEach(const std::function<void(const std::string& account, const std::deque<Kept>& records)>& read) const;
  // The account's records newest first, from the `first` to at most `count` of them, as the history's page lists them
  // (ID, RelatedID, Remark, Type, UserID when there is one, Value, TotalValue, Created).
  platform::Json page(const std::string& account, size_t first, size_t count) const;
  size_t count(const std::string& account) const;
  // The bytes all records hold, as bytesInAll counts them.
  size_t bytes() const { return bytes_; }

 private:
  static size_t bytesOf(const Kept& kept);

  Bounds bounds_;
  std::map<std::string, std::deque<Kept>, std::less<>> records_;
  size_t bytes_ = 0;
};

}  // namespace devserver
