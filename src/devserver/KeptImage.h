// What "messaging.json" holds, as its writer will write it: each kept conversation's entry and, for a room, its
// newest messages, each already in its written form (KeptConversations.h), so that the bytes a change would add are
// known before the change is made. Internal to the server; not guarded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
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
  // One more written message of the room `id`, its oldest going past the room's bound: that one is returned.
  std::optional<std::string> addMessage(const std::string& id, std::string message);

  // Taking back a change the disk refused, newest first. The room's newest message goes, and the one it pushed
  // out (addMessage's return) comes back.
  void takeBackMessage(const std::string& id, std::optional<std::string> left);
  // How `id` stands before putEntry, and putting it back so: the entry is gone when it was not held.
  struct Saved {
    bool held = false;
    std::string entry;
    bool room = false;
    std::deque<std::string> messages;  // those putEntry lets go, a room made no room
  };
  Saved save(const std::string& id, bool room) const;
  void restore(const std::string& id, Saved saved);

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
