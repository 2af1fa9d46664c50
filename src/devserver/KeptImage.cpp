/*
 * Tracks the written form of the conversations file and a running byte count `bytes_` of it, so a
 * caller can ask what a change would cost before making it. `putEntry` and `addMessage` change the
 * entries and `bytes_` together. `save`/`restore` and `takeBackMessage` reverse them when applied
 * newest first. `text` joins the entries in the order ids were first put.
 */
#include "devserver/KeptImage.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "devserver/KeptConversations.h"

namespace devserver {

namespace {

// What an entry adds to the file besides its own text: the comma before it and its messages' list.
constexpr std::string_view kMessagesList = ",\"messages\":[]";
// An entry's object loses its closing brace and gains `,"messages":[` and `]}`, 14 bytes, plus the
// comma before it: 15.
constexpr size_t kEntryFrame = 1 + kMessagesList.size();
// What a message adds besides its own text: the comma before it.
constexpr size_t kMessageFrame = 1;
// The file's own frame: {"conversations":[...],"mark":<at most 20 digits>}.
constexpr size_t kFileFrame = 64;

}  // namespace

bool KeptImage::holdsRoom(const std::string& id) const {
  const auto found = kept_.find(id);
  return found != kept_.end() && found->second.room;
}

size_t KeptImage::bytesWithEntry(const std::string& id, size_t entryBytes) const {
  const auto found = kept_.find(id);
  // A new id also adds its frame; a held one swaps only the entry's size, e.g. 100 bytes with a
  // held 40-byte entry and a new 50-byte one gives 110.
  if (found == kept_.end()) return bytes_ + entryBytes + kEntryFrame;
  return bytes_ - found->second.entry.size() + entryBytes;
}

size_t KeptImage::bytesWithMessage(const std::string& id, size_t messageBytes) const {
  const auto found = kept_.find(id);
  // An id not held adds no message, so the count is unchanged.
  if (found == kept_.end()) return bytes_;
  const auto& messages = found->second.messages;
  // A room already at its bound drops its oldest message and that message's comma, as `addMessage`
  // does.
  const size_t leaving = messages.size() >= kMaxKeptRoomMessages ? messages.front().size() + kMessageFrame : 0;
  return bytes_ + messageBytes + kMessageFrame - leaving;
}

void KeptImage::putEntry(const std::string& id, std::string entry, bool room) {
  auto [at, made] = kept_.try_emplace(id);
  Kept& kept = at->second;
  if (made) {
    order_.push_back(id);
    // The frame is counted once, when the id is first put; later puts swap only the entry's bytes.
    bytes_ += kEntryFrame;
  }
  bytes_ = bytes_ - kept.entry.size() + entry.size();
  kept.entry = std::move(entry);
  kept.room = room;
  if (room) return;
  // A conversation put as no room gives up its messages and their bytes; `save` with `room` false
  // copies them for `restore`.
  for (const auto& message : kept.messages) bytes_ -= message.size() + kMessageFrame;
  kept.messages.clear();
}

std::optional<std::string> KeptImage::addMessage(const std::string& id, std::string message) {
  const auto found = kept_.find(id);
  if (found == kept_.end() || !found->second.room) return std::nullopt;
  auto& messages = found->second.messages;
  std::optional<std::string> left;
  if (messages.size() >= kMaxKeptRoomMessages) {
    bytes_ -= messages.front().size() + kMessageFrame;
    left = std::move(messages.front());
    messages.pop_front();
  }
  bytes_ += message.size() + kMessageFrame;
  messages.push_back(std::move(message));
  return left;
}

void KeptImage::takeBackMessage(const std::string& id, std::optional<std::string> left) {
  const auto found = kept_.find(id);
  // An unknown id, or a room with no messages left, is left as it is.
  if (found == kept_.end() || found->second.messages.empty()) return;
  auto& messages = found->second.messages;
  bytes_ -= messages.back().size() + kMessageFrame;
  messages.pop_back();
  if (!left) return;
  bytes_ += left->size() + kMessageFrame;
  messages.push_front(std::move(*left));
}

KeptImage::Saved KeptImage::save(const std::string& id, bool room) const {
  Saved saved;
  const auto found = kept_.find(id);
  if (found == kept_.end()) return saved;
  saved.held = true;
  saved.entry = found->second.entry;
  saved.room = found->second.room;
  if (!room) saved.messages = found->second.messages;
  return saved;
}

void KeptImage::restore(const std::string& id, Saved saved) {
  const auto found = kept_.find(id);
  if (found == kept_.end()) return;
  Kept& kept = found->second;
  // Not held before the put: the whole entry, its frame, its messages and its place in `order_`
  // go.
  if (!saved.held) {
    bytes_ -= kept.entry.size() + kEntryFrame;
    for (const auto& message : kept.messages) bytes_ -= message.size() + kMessageFrame;
    kept_.erase(found);
    std::erase(order_, id);
    return;
  }
  bytes_ = bytes_ - kept.entry.size() + saved.entry.size();
  kept.entry = std::move(saved.entry);
  kept.room = saved.room;
  // Messages are appended after any the entry still holds.
  for (auto& message : saved.messages) {
    bytes_ += message.size() + kMessageFrame;
    kept.messages.push_back(std::move(message));
  }
}

std::string KeptImage::text(uint64_t mark) const {
  std::string text;
  text.reserve(bytes_ + kFileFrame);
  text += "{\"conversations\":[";
  for (size_t i = 0; i < order_.size(); ++i) {
    const Kept& kept = kept_.at(order_[i]);
    if (i > 0) text += ',';
    // The entry's object, opened again for its messages.
    text.append(kept.entry, 0, kept.entry.size() - 1);
    text += ",\"messages\":[";
    for (size_t m = 0; m < kept.messages.size(); ++m) {
      if (m > 0) text += ',';
      text += kept.messages[m];
    }
    text += "]}";
  }
  text += "],\"mark\":" + std::to_string(mark) + "}";
  return text;
}

}  // namespace devserver
