// The verification codes the development server sent and the codes it accepted, one of each a number and flow
// (registration or new password), each good for ten minutes. A local process can ask for codes for any number, as
// fast as the server answers, and a person takes a minute to type the code that came: so the book keeps as many as
// the server can answer requests in a minute (`most`, sized by what it answered at the most, measured), and never
// lets one go that is younger than `heldAtLeast`. Past `most`, the oldest older than that goes first; when none is,
// the newcomer is refused. Each is kept in 8 bytes (the number, the flow and the step packed with the time) and
// found through an index of 4 bytes a place at most half full, so the whole book holds at most 16 bytes a code, and
// what it holds goes as its codes expire. Not thread-safe: the server's state guards it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "devserver/ServerClock.h"

namespace devserver {

class CodeBook {
 public:
  struct Bounds {
    // What the server answered at the most here, counting only answers that sent a code, 21,500 code requests a
    // second (bench/bench_devserver_codes.cpp, release build; 15,400 to 21,500 over runs on a quiet machine), is
    // 1,290,000 in a minute; the book keeps 2^21, the codes of 34,952 a second, in 32 MiB at the most.
    size_t most = size_t{1} << 21;
    std::chrono::seconds heldAtLeast = std::chrono::minutes(1);
    std::chrono::seconds lifetime = std::chrono::minutes(10);
  };
  enum class Flow { Registration, NewPassword };
  enum class Step { Sent, Accepted };

  CodeBook() : CodeBook(Bounds{}) {}
  explicit CodeBook(Bounds bounds);

  // Keeps the step of the number's flow from now for the lifetime, in place of the one it had: false, with nothing
  // kept, for a number that is no mainland mobile number, or past the bound when every code is younger than
  // `heldAtLeast`.
  bool put(std::string_view phone, Flow flow, Step step);
  bool contains(std::string_view phone, Flow flow, Step step);
  // Whether it held that step (and had not expired); it holds none afterwards.
  bool erase(std::string_view phone, Flow flow, Step step);

  // The codes held.
  size_t size();

 private:
  // Where a key's place in `order_` is found: empty, or kTaken and the place's number.
  using Slot = uint32_t;
  static constexpr Slot kTaken = Slot{1} << 31;

  std::optional<uint64_t> keyOf(std::string_view phone, Flow flow, Step step) const;
  // The milliseconds since the book began, as 27 bits: an age is their difference taken modulo 2^27, right while
  // every entry is younger than 37 hours, which dropping the expired keeps true.
  uint64_t stamp(ServerTime now) const;
  uint64_t ageOf(uint64_t entry, uint64_t now) const;
  // Drops what expired (everything, after a lifetime without a call).
  void dropExpired(ServerTime now);
  // Drops the oldest place: its key with it, unless the key has a newer place.
  void dropOldest();
  // The slot holding the key's place, or the empty slot where it would go.
  size_t slotOf(uint64_t key) const;
  uint64_t keyAt(uint32_t place) const;
  void removeSlot(size_t slot);
  void resizeIndex(size_t slots);

  const Bounds bounds_;
  const ServerTime began_;
  const uint64_t salt_;
  ServerTime lastCall_;
  // Each code as it came, oldest first: the key in the low 37 bits, the stamp above. A key put again leaves its
  // earlier place behind, found stale when it comes to be dropped.
  std::deque<uint64_t> order_;
  uint32_t firstPlace_ = 0;  // the number of order_'s front, counted modulo 2^31
  size_t keys_ = 0;
  std::vector<Slot> index_;
};

}  // namespace devserver
