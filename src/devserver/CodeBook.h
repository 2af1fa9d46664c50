// The verification codes the development server sent and the codes it accepted, one of each a number and flow
// (registration or new password), each good for ten minutes. A local process can ask for codes for any number, as
// fast as the server answers, and a person takes a minute to type the code that came: so the book keeps as many as
// the server can answer requests in a minute (`most`, sized by what it answered at the most, measured), and never
// lets one go that is younger than `heldAtLeast`. Past `most`, the oldest older than that goes first; when none is,
// the newcomer is refused. Each is kept in 12 bytes (the number, the flow and the step packed with the time, and the
// code's digits with its wrong tries) and found through an index of 4 bytes a place at most half full, so the whole
// book holds at most 20 bytes a code, and what it holds goes as its codes expire.
//
// A code is six digits of chance, so whoever guesses must be held to a few guesses a code and a few codes a time: a
// number gets a new code at most once a minute (the register screen counts that minute down before it asks again),
// and the fifth wrong guess spends the code. A client guessing at the server's full rate for one number gets five
// guesses a minute, 7,200 a day, against a million codes: it hits one in 139 days on average. Not thread-safe: the
// server's state guards it.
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
    // 1,290,000 in a minute; the book keeps 2^21, the codes of 34,952 a second, in 40 MiB at the most.
    size_t most = size_t{1} << 21;
    std::chrono::seconds heldAtLeast = std::chrono::minutes(1);
    std::chrono::seconds lifetime = std::chrono::minutes(10);
    // How long after a code a number gets no other of the same flow.
    std::chrono::seconds resendAfter = std::chrono::minutes(1);
    // The wrong guesses that spend a code.
    unsigned wrongTries = 5;
  };
  enum class Flow { Registration, NewPassword };
  enum class Step { Sent, Accepted };
  enum class Sending { Sent, TooSoon, Full, NoNumber };
  enum class Check { Right, Wrong, Spent };
  // The most digits a code has; four at least.
  static constexpr size_t kMostCodeDigits = 8;

  CodeBook() : CodeBook(Bounds{}) {}
  explicit CodeBook(Bounds bounds);

  // Keeps the step of the number's flow from now for the lifetime, in place of the one it had: false, with nothing
  // kept, for a number that is no mainland mobile number, or past the bound when every code is younger than
  // `heldAtLeast`.
  bool put(std::string_view phone, Flow flow, Step step);
  bool contains(std::string_view phone, Flow flow, Step step);
  // Keeps `code` (4 to 8 digits) as the number's code of that flow, sent now, in place of the one before:
  // TooSoon, with nothing kept, while the one before is younger than `resendAfter`; Full past the bound as put;
  // NoNumber for no mainland mobile number or a code of other than 4 to 8 digits.
  Sending send(std::string_view phone, Flow flow, std::string_view code);
  // Whether `code` is the number's sent code of that flow: Right spends it; a wrong one counts against it, and the
  // one that reaches `wrongTries` spends it (Spent, as for every try after); Wrong when none was sent.
  Check check(std::string_view phone, Flow flow, std::string_view code);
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
  // Where in order_ (and extra_) the place a slot holds stands.
  size_t positionOf(size_t slot) const;
  void push(uint64_t key, uint64_t at, uint32_t extra);
  void resizeIndex(size_t slots);

  const Bounds bounds_;
  const ServerTime began_;
  const uint64_t salt_;
  ServerTime lastCall_;
  // Each code as it came, oldest first: the key in the low 37 bits, the stamp above. A key put again leaves its
  // earlier place behind, found stale when it comes to be dropped.
  std::deque<uint64_t> order_;
  // Beside each place: for a code sent, its wrong tries in the top bits and 10^digits + the code below (zero for
  // none, which no code matches).
  std::deque<uint32_t> extra_;
  uint32_t firstPlace_ = 0;  // the number of order_'s front, counted modulo 2^31
  size_t keys_ = 0;
  std::vector<Slot> index_;
};

}  // namespace devserver
