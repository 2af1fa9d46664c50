/*
 * Keeps verification codes by phone number, flow and step for a bounded time. Each record joins a
 * queue, order_, as its key with a millisecond stamp above it; a parallel queue, extra_, holds the
 * code and its wrong tries. An open-addressing index maps each key to the place of its newest
 * record. Records the index no longer points to are stale and stay queued until they reach the
 * front. Records join in the order they came, so expiry and eviction only ever look at the front.
 */
#include "devserver/CodeBook.h"

#include <random>
#include <utility>

#include "devserver/KeptFields.h"

namespace devserver {

namespace {

// A mainland mobile number is 11 digits below 2 x 10^10, which 35 bits hold; the flow and the step take a bit each.
constexpr int kCodeNumberBits = 35;
// A key holds the number in the low 35 bits, the flow at bit 35 and the step at bit 36; the other
// 27 bits of a queue entry hold its stamp.
constexpr int kCodeKeyBits = kCodeNumberBits + 2;
constexpr uint64_t kCodeKeyMask = (uint64_t{1} << kCodeKeyBits) - 1;
constexpr int kCodeStampBits = 64 - kCodeKeyBits;
// 27 bits of milliseconds wrap after 134,217,728 ms, about 37 hours, so ageOf reads ages modulo
// that.
constexpr uint64_t kCodeStampMask = (uint64_t{1} << kCodeStampBits) - 1;
// Places are numbered modulo 2^31, which the bound keeps well clear of.
constexpr uint32_t kCodePlaceMask = (uint32_t{1} << 31) - 1;
// The index's size stays a power of two no smaller than this, since a slot is found by masking the
// hash.
constexpr size_t kFewestCodeSlots = 64;
// A code of up to 8 digits, after a leading 1 that keeps its length, is below 2 x 10^8 < 2^28; the tries go above.
constexpr int kCodeValueBits = 28;
constexpr uint32_t kCodeValueMask = (uint32_t{1} << kCodeValueBits) - 1;

// 10^digits + the code: "0042" and "042" differ. None for other than 4 to 8 ASCII digits.
std::optional<uint32_t> codeValue(std::string_view code) {
  // Worked: "0042" gives 1, 10, 100, 1004, 10042, while "042" gives 1042, so a leading zero
  // changes the value.
  if (code.size() < 4 || code.size() > CodeBook::kMostCodeDigits) return std::nullopt;
  uint32_t value = 1;
  for (const char digit : code) {
    if (digit < '0' || digit > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(digit - '0');
  }
  return value;
}

// Murmur3's finaliser over the key and the book's own salt: where a key's search starts, which no one who chooses
// numbers can aim at without the salt.
uint64_t codeSlotHash(uint64_t key, uint64_t salt) {
  uint64_t h = key ^ salt;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

uint64_t codeBookSalt() {
  std::random_device device;
  return (uint64_t{device()} << 32) ^ device();
}

}  // namespace

CodeBook::CodeBook(Bounds bounds)
    : bounds_(bounds), began_(serverNow()), salt_(codeBookSalt()), lastCall_(began_), index_(kFewestCodeSlots, 0) {}

std::optional<uint64_t> CodeBook::keyOf(std::string_view phone, Flow flow, Step step) const {
  if (!keptPhone(phone)) return std::nullopt;
  uint64_t number = 0;
  for (const char digit : phone) number = number * 10 + static_cast<uint64_t>(digit - '0');
  // For example, 13812345678 fits, and anything at or above 2^35 (34359738368) is refused.
  if (number >> kCodeNumberBits) return std::nullopt;
  return number | (uint64_t{flow == Flow::NewPassword} << kCodeNumberBits) |
         (uint64_t{step == Step::Accepted} << (kCodeNumberBits + 1));
}

uint64_t CodeBook::stamp(ServerTime now) const {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - began_).count()) &
         kCodeStampMask;
}

uint64_t CodeBook::ageOf(uint64_t entry, uint64_t now) const {
  // Subtracting modulo 2^27 keeps an age right across the stamp's wrap, as long as the true age is
  // under about 37 hours.
  return (now - (entry >> kCodeKeyBits)) & kCodeStampMask;
}

uint64_t CodeBook::keyAt(uint32_t place) const { return order_[(place - firstPlace_) & kCodePlaceMask] & kCodeKeyMask; }

size_t CodeBook::slotOf(uint64_t key) const {
  const size_t mask = index_.size() - 1;
  for (size_t slot = codeSlotHash(key, salt_) & mask;; slot = (slot + 1) & mask) {
    // Stops at the key's slot or at the first empty slot, where the key would go; the load bound
    // of one half keeps an empty slot in reach.
    if (index_[slot] == 0 || keyAt(index_[slot] & kCodePlaceMask) == key) return slot;
  }
}

void CodeBook::removeSlot(size_t slot) {
  // Linear probing's deletion: each key after the hole that could sit in it moves back, so that no search stops
  // short of a key.
  const size_t mask = index_.size() - 1;
  for (size_t next = (slot + 1) & mask; index_[next] != 0; next = (next + 1) & mask) {
    const size_t home = codeSlotHash(keyAt(index_[next] & kCodePlaceMask), salt_) & mask;
    // The key at next stays when its home lies cyclically in (slot, next]: moving it to slot would
    // put it before its home, where a search never looks.
    const bool stays = slot <= next ? (slot < home && home <= next) : (slot < home || home <= next);
    if (stays) continue;
    index_[slot] = index_[next];
    slot = next;
  }
  index_[slot] = 0;
}

void CodeBook::resizeIndex(size_t slots) {
  std::vector<Slot> old = std::exchange(index_, std::vector<Slot>(slots, 0));
  for (const Slot taken : old) {
    if (taken != 0) index_[slotOf(keyAt(taken & kCodePlaceMask))] = taken;
  }
}

void CodeBook::dropOldest() {
  const uint64_t key = order_.front() & kCodeKeyMask;
  const size_t slot = slotOf(key);
  // The key is forgotten only while the index still points to this record; a later record of the
  // same key has already moved the index on, leaving this one stale.
  if (index_[slot] == (kTaken | firstPlace_)) {
    removeSlot(slot);
    --keys_;
  }
  order_.pop_front();
  extra_.pop_front();
  firstPlace_ = (firstPlace_ + 1) & kCodePlaceMask;
  // Halving when under one eighth full leaves the index a quarter full, well clear of the doubling
  // at one half.
  if (index_.size() > kFewestCodeSlots && keys_ * 8 < index_.size()) resizeIndex(index_.size() / 2);
}

void CodeBook::dropExpired(ServerTime now) {
  // When no call came for a whole lifetime, every record has expired; clearing at once also avoids
  // reading ages from a stamp that may have wrapped.
  if (now - lastCall_ >= bounds_.lifetime) {
    order_.clear();
    extra_.clear();
    keys_ = 0;
    index_.assign(kFewestCodeSlots, 0);
  }
  lastCall_ = now;
  const uint64_t at = stamp(now);
  const auto lifetime = static_cast<uint64_t>(std::chrono::milliseconds(bounds_.lifetime).count());
  while (!order_.empty() && ageOf(order_.front(), at) >= lifetime) dropOldest();
}

bool CodeBook::put(std::string_view phone, Flow flow, Step step) {
  const auto key = keyOf(phone, flow, step);
  if (!key) return false;
  const ServerTime now = serverNow();
  dropExpired(now);
  const uint64_t at = stamp(now);
  const auto heldAtLeast = static_cast<uint64_t>(std::chrono::milliseconds(bounds_.heldAtLeast).count());
  while (order_.size() >= bounds_.most) {
    // A full queue makes room from its front: a stale record goes at once, a live one only after
    // heldAtLeast; otherwise the new record is refused.
    const bool stale = index_[slotOf(order_.front() & kCodeKeyMask)] != (kTaken | firstPlace_);
    if (!stale && ageOf(order_.front(), at) < heldAtLeast) return false;
    dropOldest();
  }
  push(*key, at, 0);
  return true;
}

void CodeBook::push(uint64_t key, uint64_t at, uint32_t extra) {
  if ((keys_ + 1) * 2 > index_.size()) resizeIndex(index_.size() * 2);
  order_.push_back(key | (at << kCodeKeyBits));
  extra_.push_back(extra);
  const uint32_t place = (firstPlace_ + static_cast<uint32_t>(order_.size() - 1)) & kCodePlaceMask;
  const size_t slot = slotOf(key);
  // A key already present keeps its slot, which now points to this new record and leaves the older
  // one stale.
  if (index_[slot] == 0) ++keys_;
  index_[slot] = kTaken | place;
}

size_t CodeBook::positionOf(size_t slot) const {
  return ((index_[slot] & kCodePlaceMask) - firstPlace_) & kCodePlaceMask;
}

CodeBook::Sending CodeBook::send(std::string_view phone, Flow flow, std::string_view code) {
  const auto key = keyOf(phone, flow, Step::Sent);
  const auto value = codeValue(code);
  if (!key || !value) return Sending::NoNumber;
  const ServerTime now = serverNow();
  dropExpired(now);
  const uint64_t at = stamp(now);
  const auto ms = [](std::chrono::seconds span) {
    return static_cast<uint64_t>(std::chrono::milliseconds(span).count());
  };
  if (const size_t slot = slotOf(*key); index_[slot] != 0) {
    // Only the key's newest record counts: a new code within resendAfter of the last one is
    // refused.
    if (ageOf(order_[positionOf(slot)], at) < ms(bounds_.resendAfter)) return Sending::TooSoon;
  }
  while (order_.size() >= bounds_.most) {
    const bool stale = index_[slotOf(order_.front() & kCodeKeyMask)] != (kTaken | firstPlace_);
    if (!stale && ageOf(order_.front(), at) < ms(bounds_.heldAtLeast)) return Sending::Full;
    dropOldest();
  }
  push(*key, at, *value);
  return Sending::Sent;
}

CodeBook::Check CodeBook::check(std::string_view phone, Flow flow, std::string_view code) {
  const auto key = keyOf(phone, flow, Step::Sent);
  if (!key) return Check::Wrong;
  dropExpired(serverNow());
  const size_t slot = slotOf(*key);
  if (index_[slot] == 0) return Check::Wrong;
  uint32_t& extra = extra_[positionOf(slot)];
  const uint32_t tries = extra >> kCodeValueBits;
  const uint32_t sent = extra & kCodeValueMask;
  // A sent code's value is at least 10^4, so zero means the code was spent by a right answer.
  if (sent == 0 || tries >= bounds_.wrongTries) return Check::Spent;
  if (codeValue(code) == sent) {
    // Spent, and still there: the number gets its next code no sooner for having used this one.
    extra = 0;
    return Check::Right;
  }
  // Tries sit above the 28 value bits; a third wrong try on code 10042 stores (3 << 28) | 10042.
  extra = ((tries + 1) << kCodeValueBits) | sent;
  return tries + 1 >= bounds_.wrongTries ? Check::Spent : Check::Wrong;
}

bool CodeBook::contains(std::string_view phone, Flow flow, Step step) {
  const auto key = keyOf(phone, flow, step);
  if (!key) return false;
  dropExpired(serverNow());
  return index_[slotOf(*key)] != 0;
}

bool CodeBook::erase(std::string_view phone, Flow flow, Step step) {
  const auto key = keyOf(phone, flow, step);
  if (!key) return false;
  dropExpired(serverNow());
  const size_t slot = slotOf(*key);
  if (index_[slot] == 0) return false;
  // Only the index forgets the key; its records stay queued, stale, until they reach the front.
  removeSlot(slot);
  --keys_;
  return true;
}

size_t CodeBook::size() {
  dropExpired(serverNow());
  return keys_;
}

}  // namespace devserver
