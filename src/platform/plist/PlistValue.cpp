/*
 * Each factory starts from a default None value and sets the type tag plus the one member that
 * type uses, leaving the rest at their defaults. String and Data share text_, and Uid shares
 * integer_ with Integer. Accessors check the tag and give none, null or a shared empty vector for
 * any other type; asInteger and asReal also convert between the number types. A dictionary is a
 * vector of entries searched in order by key, so set replaces a value in place and appends a new
 * key at the end. Equality compares only the member the tag selects, and compares dictionaries
 * regardless of entry order.
 */
#include "platform/plist/PlistValue.h"

#include <cmath>

namespace platform {

PlistValue::~PlistValue() = default;
PlistValue::PlistValue(const PlistValue&) = default;
PlistValue::PlistValue(PlistValue&&) noexcept = default;
PlistValue& PlistValue::operator=(const PlistValue&) = default;
PlistValue& PlistValue::operator=(PlistValue&&) noexcept = default;

PlistValue::PlistValue(std::string text) : type_(Type::String), text_(std::move(text)) {}

PlistValue PlistValue::boolean(bool value) {
  PlistValue v;
  v.type_ = Type::Boolean;
  v.bool_ = value;
  return v;
}

PlistValue PlistValue::integer(int64_t value) {
  PlistValue v;
  v.type_ = Type::Integer;
  v.integer_ = value;
  return v;
}

PlistValue PlistValue::real(double value) {
  PlistValue v;
  v.type_ = Type::Real;
  v.real_ = value;
  return v;
}

PlistValue PlistValue::data(std::string bytes) {
  PlistValue v;
  v.type_ = Type::Data;
  v.text_ = std::move(bytes);
  return v;
}

PlistValue PlistValue::date(WallTime value) {
  PlistValue v;
  v.type_ = Type::Date;
  v.date_ = value;
  return v;
}

PlistValue PlistValue::array(std::vector<PlistValue> items) {
  PlistValue v;
  v.type_ = Type::Array;
  v.items_ = std::move(items);
  return v;
}

PlistValue PlistValue::dictionary() {
  PlistValue v;
  v.type_ = Type::Dictionary;
  return v;
}

PlistValue PlistValue::uid(uint64_t value) {
  PlistValue v;
  v.type_ = Type::Uid;
  // A value above INT64_MAX turns negative as int64_t, but asUid casts it back, so every bit
  // survives; the tag check in operator== keeps uid(5) apart from integer(5).
  v.integer_ = static_cast<int64_t>(value);
  return v;
}

std::optional<bool> PlistValue::asBool() const {
  if (type_ == Type::Boolean) return bool_;
  return std::nullopt;
}

std::optional<int64_t> PlistValue::asInteger() const {
  switch (type_) {
    case Type::Integer:
      return integer_;
    case Type::Boolean:
      return bool_ ? 1 : 0;
    case Type::Real:
      // Written as a negation so NaN, for which every comparison is false, also gives none; the
      // bounds stay just inside ±2^63, which keeps the cast defined. For example, 2.9 gives 2,
      // -2.9 gives -2, and 1e19 gives none.
      if (!(real_ > -9.2e18 && real_ < 9.2e18)) return std::nullopt;
      return static_cast<int64_t>(std::trunc(real_));
    default:
      return std::nullopt;
  }
}

std::optional<double> PlistValue::asReal() const {
  switch (type_) {
    case Type::Integer:
      // Integers beyond 2^53 in magnitude come back rounded to the nearest double.
      return static_cast<double>(integer_);
    case Type::Boolean:
      return bool_ ? 1.0 : 0.0;
    case Type::Real:
      return real_;
    default:
      return std::nullopt;
  }
}

// The pointer is into this value's own text_, so it lasts only as long as the value is alive and
// unchanged.
const std::string* PlistValue::asString() const { return type_ == Type::String ? &text_ : nullptr; }
const std::string* PlistValue::asData() const { return type_ == Type::Data ? &text_ : nullptr; }

std::optional<WallTime> PlistValue::asDate() const {
  if (type_ == Type::Date) return date_;
  return std::nullopt;
}

std::optional<uint64_t> PlistValue::asUid() const {
  if (type_ == Type::Uid) return static_cast<uint64_t>(integer_);
  return std::nullopt;
}

const std::vector<PlistValue>& PlistValue::items() const {
  // One static empty vector serves every non-array value, so the returned reference never dangles.
  static const std::vector<PlistValue> kEmpty;
  return type_ == Type::Array ? items_ : kEmpty;
}

// Unlike the const overload, this does not check the type; on a value that is not an array, items_
// is handed out as it is.
std::vector<PlistValue>& PlistValue::items() { return items_; }

// There is no type check here either, which is why the header makes isArray() a precondition.
void PlistValue::append(PlistValue item) { items_.push_back(std::move(item)); }

// A linear search that returns the first match; since set replaces instead of adding a duplicate,
// a key appears at most once.
const PlistValue* PlistValue::find(std::string_view key) const {
  if (type_ != Type::Dictionary) return nullptr;
  for (const auto& e : entries_) {
    if (e.key == key) return &e.value;
  }
  return nullptr;
}

PlistValue* PlistValue::find(std::string_view key) {
  // The const overload does the search; casting away const is sound because this overload is only
  // reached through a non-const value.
  return const_cast<PlistValue*>(static_cast<const PlistValue*>(this)->find(key));
}

void PlistValue::set(std::string_view key, PlistValue value) {
  // An existing key keeps its position. For example, setting a, then b, then a again leaves the
  // order a, b with the new value under a.
  if (PlistValue* existing = find(key)) {
    *existing = std::move(value);
    return;
  }
  entries_.push_back(PlistEntry{std::string(key), std::move(value)});
}

// Returns false, and changes nothing, when the key is absent.
bool PlistValue::erase(std::string_view key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->key == key) {
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

const std::vector<PlistEntry>& PlistValue::entries() const {
  static const std::vector<PlistEntry> kEmpty;
  return type_ == Type::Dictionary ? entries_ : kEmpty;
}

std::optional<std::string> PlistValue::stringForKey(std::string_view key) const {
  // find gives null both for a missing key and when this is not a dictionary, so either case gives
  // none, as does a value that is not a string.
  const PlistValue* v = find(key);
  if (v && v->asString()) return *v->asString();
  return std::nullopt;
}

bool PlistValue::operator==(const PlistValue& other) const {
  if (type_ != other.type_) return false;
  switch (type_) {
    case Type::None:
      return true;
    case Type::Boolean:
      return bool_ == other.bool_;
    case Type::Integer:
    case Type::Uid:
      return integer_ == other.integer_;
    case Type::Real:
      // Uses plain double comparison: NaN never equals itself, and 0.0 equals -0.0.
      return real_ == other.real_;
    case Type::String:
    case Type::Data:
      return text_ == other.text_;
    case Type::Date:
      return date_ == other.date_;
    case Type::Array:
      // Compares element by element in order, calling this operator recursively through vector's
      // ==.
      return items_ == other.items_;
    case Type::Dictionary:
      // Order of setting does not make two dictionaries different.
      if (entries_.size() != other.entries_.size()) return false;
      // Since the sizes match and keys are unique, finding each of this value's keys in the other
      // with an equal value proves both hold the same pairs. For example, {a:1, b:2} equals {b:2,
      // a:1}.
      for (const auto& e : entries_) {
        const PlistValue* v = other.find(e.key);
        if (!v || !(*v == e.value)) return false;
      }
      return true;
  }
  // Only reached for a Type value outside the enumerators.
  return false;
}

}  // namespace platform
