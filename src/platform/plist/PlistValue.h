#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Clock.h"

namespace platform {

namespace property_list {
// Property lists count dates from 2001-01-01 00:00:00 UTC; this is that instant in Unix seconds.
inline constexpr int64_t kReferenceEpoch = 978307200;
}  // namespace property_list

struct PlistEntry;

// One property-list value: what bundle resources, user defaults and keyed archives hold. A dictionary keeps its
// entries in the order they were set. Values are plain data: copying one copies the whole tree.
class PlistValue {
 public:
  enum class Type { None, Boolean, Integer, Real, String, Data, Date, Array, Dictionary, Uid };

  PlistValue() = default;                                          // None: no value
  // Defined where PlistEntry is complete: clang instantiates the containers' destructors at first use, which
  // is inside this class.
  ~PlistValue();
  PlistValue(const PlistValue&);
  PlistValue(PlistValue&&) noexcept;
  PlistValue& operator=(const PlistValue&);
  PlistValue& operator=(PlistValue&&) noexcept;
  PlistValue(const char* text) : PlistValue(std::string(text)) {}  // NOLINT(google-explicit-constructor)
  PlistValue(std::string text);                                    // NOLINT(google-explicit-constructor)

  static PlistValue boolean(bool value);
  static PlistValue integer(int64_t value);
  static PlistValue real(double value);
  static PlistValue data(std::string bytes);
  static PlistValue date(WallTime value);
  static PlistValue array(std::vector<PlistValue> items = {});
  static PlistValue dictionary();
  static PlistValue uid(uint64_t value);  // an object reference inside a keyed archive

  Type type() const { return type_; }
  bool isNone() const { return type_ == Type::None; }
  bool isString() const { return type_ == Type::String; }
  bool isNumber() const { return type_ == Type::Integer || type_ == Type::Real || type_ == Type::Boolean; }
  bool isArray() const { return type_ == Type::Array; }
  bool isDictionary() const { return type_ == Type::Dictionary; }

  // Each gives the value when it is of that type, none otherwise.
  std::optional<bool> asBool() const;
  std::optional<int64_t> asInteger() const;  // integers, and reals cut toward zero, and booleans as 0 or 1
  std::optional<double> asReal() const;      // any number
  const std::string* asString() const;
  const std::string* asData() const;
  std::optional<WallTime> asDate() const;
  std::optional<uint64_t> asUid() const;

  // Arrays. Empty for a value that is not an array.
  const std::vector<PlistValue>& items() const;
  std::vector<PlistValue>& items();  // precondition: isArray()
  void append(PlistValue item);      // precondition: isArray()

  // Dictionaries. find gives null for a missing key or a value that is not a dictionary.
  const PlistValue* find(std::string_view key) const;
  PlistValue* find(std::string_view key);
  void set(std::string_view key, PlistValue value);  // precondition: isDictionary()
  bool erase(std::string_view key);
  const std::vector<PlistEntry>& entries() const;
  // The text under key, or none.
  std::optional<std::string> stringForKey(std::string_view key) const;

  bool operator==(const PlistValue& other) const;

 private:
  Type type_ = Type::None;
  bool bool_ = false;
  int64_t integer_ = 0;
  double real_ = 0;
  std::string text_;  // String and Data
  WallTime date_{};
  std::vector<PlistValue> items_;
  std::vector<PlistEntry> entries_;
};

struct PlistEntry {
  std::string key;
  PlistValue value;
  bool operator==(const PlistEntry& other) const = default;
};

}  // namespace platform
