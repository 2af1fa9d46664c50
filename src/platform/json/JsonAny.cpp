/*
 * Holds an optional JSON value and copies it deeply: copying clones the pointed-to value, moving
 * hands the pointer over and leaves the source empty, and equality compares the held values.
 */
#include "platform/json/JsonAny.h"

#include "platform/json/Json.h"

namespace platform {

JsonAny::JsonAny() noexcept = default;
JsonAny::JsonAny(const Json& value) : value_(std::make_unique<Json>(value)) {}
JsonAny::JsonAny(Json&& value) : value_(std::make_unique<Json>(std::move(value))) {}
// An empty source gives an empty copy instead of dereferencing null.
JsonAny::JsonAny(const JsonAny& other) : value_(other.value_ ? std::make_unique<Json>(*other.value_) : nullptr) {}
JsonAny::JsonAny(JsonAny&& other) noexcept = default;
JsonAny& JsonAny::operator=(JsonAny&& other) noexcept = default;
JsonAny::~JsonAny() = default;

JsonAny& JsonAny::operator=(const JsonAny& other) {
  // The check only skips the needless clone on self-assignment.
  if (this != &other) value_ = other.value_ ? std::make_unique<Json>(*other.value_) : nullptr;
  return *this;
}

void JsonAny::reset() noexcept { value_.reset(); }

bool JsonAny::operator==(const JsonAny& other) const {
  if (!value_ || !other.value_) return !value_ && !other.value_;
  return *value_ == *other.value_;
}

}  // namespace platform
