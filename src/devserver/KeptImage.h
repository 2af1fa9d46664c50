// What "messaging.json" holds, as its writer will write it: each kept conversation's entry and, for a room, its
// newest messages, each already in its written form (KeptConversations.h), so that the bytes a change would add are
// known before the change is made. Internal to the server; not guarded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace devserver {

class KeptImage {
 public:
  size_t conversations() const { return order_.size(); }
  bool holds(const std::string& id) const { return kept_.contains(id); }
  bool holdsRoom(const std::string& id) const;
  // The bytes of the whole as it stands, and as it would stand with the entry of `id` (its written form of
  // `entryBytes` bytes) in place of the one there, or with one more message (of `messageBytes`) in the room `id`,
  // its oldest going past the room's bound.
  size_t bytes() const { return bytes_; }
  size_t bytesWithEntry(const std::string& id, size_t entryBytes) const;
  size_t bytesWithMessage(const std::string& id, size_t messageBytes) const;

  // Puts the written entry of `id` in place of the one there, or after the others; a conversation that is no room
  // keeps no messages.
  void putEntry(const std::string& id, std::string entry, bool room);
  // One more written message of the room `id`, its oldest going past the room's bound.
  void addMessage(const std::string& id, std::string message);

  // The file's text: {"conversations": [each entry with its "messages"], "mark": `mark`}, the mark of the newest
  // change it holds, so that the journal's reader leaves out what the file has.
  std::string text(uint64_t mark) const;

 private:
  struct Kept {
    std::string entry;
    bool room = false;
    std::deque<std::string> messages;
  };
  std::vector<std::string> order_;
  std::unordered_map<std::string, Kept> kept_;
  size_t bytes_ = 0;
};

}  // namespace devserver
