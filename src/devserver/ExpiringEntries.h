// What the development server keeps for a while of what requests tell it (the devices that registered, those bound
// to the demo router): entries under a key that each go after the same time, and past a bound of entries the oldest
// goes first, so that however many requests come the server holds no more than the bound, for no longer than the time.
// A key past its length bound is not kept. Not thread-safe: the server's state guards it.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "devserver/ServerClock.h"

namespace devserver {

template <typename Value>
class ExpiringEntries {
 public:
  ExpiringEntries(size_t most, std::chrono::seconds lifetime, size_t longestKey)
      : most_(most), lifetime_(lifetime), longestKey_(longestKey) {}

  // Keeps `value` under `key` from now for the lifetime, in place of what the key held; false, and nothing kept,
  // for a key past the length bound.
  bool put(std::string_view key, Value value) {
    if (key.size() > longestKey_) return false;
    const ServerTime now = serverNow();
    dropExpired(now);
    erase(key);
    while (entries_.size() >= most_ && !order_.empty()) drop(order_.begin());
    order_.emplace_back(key);
    entries_.emplace(order_.back(), Entry{std::move(value), now + lifetime_, std::prev(order_.end())});
    return true;
  }

  // What the key holds; null once it has gone. Valid until the next call.
  const Value* find(std::string_view key) {
    dropExpired(serverNow());
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second.value;
  }
  bool contains(std::string_view key) { return find(key) != nullptr; }

  // Whether the key held something that had not gone; it holds nothing afterwards.
  bool erase(std::string_view key) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) return false;
    const bool live = found->second.due > serverNow();
    drop(found->second.place);
    return live;
  }

  size_t size() {
    dropExpired(serverNow());
    return entries_.size();
  }

 private:
  using Order = std::list<std::string>;
  struct Entry {
    Value value;
    ServerTime due;
    Order::iterator place;
  };

  // Every entry lives as long as the others, so the oldest are the first to go.
  void dropExpired(ServerTime now) {
    while (!order_.empty()) {
      const auto oldest = entries_.find(order_.front());
      if (oldest->second.due > now) return;
      drop(order_.begin());
    }
  }
  void drop(Order::iterator place) {
    entries_.erase(entries_.find(*place));
    order_.erase(place);
  }

  size_t most_;
  std::chrono::seconds lifetime_;
  size_t longestKey_;
  Order order_;  // the keys, oldest first; a list's entries stay where they are, so the map names them
  std::map<std::string_view, Entry, std::less<>> entries_;
};

}  // namespace devserver
