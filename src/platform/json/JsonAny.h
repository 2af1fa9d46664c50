#pragma once

#include <memory>

#include "platform/json/JsonFwd.h"

namespace platform {

// An optional JSON value ("any object" of a reply) held behind a pointer, so that a record with such a field
// can be declared without the JSON library. An empty JsonAny is a missing value; a present one may hold
// any JSON value, null included.
class JsonAny {
 public:
  JsonAny() noexcept;
  JsonAny(const Json& value);  // NOLINT(google-explicit-constructor): a value converts naturally
  JsonAny(Json&& value);       // NOLINT(google-explicit-constructor)
  JsonAny(const JsonAny& other);
  JsonAny(JsonAny&& other) noexcept;
  JsonAny& operator=(const JsonAny& other);
  JsonAny& operator=(JsonAny&& other) noexcept;
  ~JsonAny();

  bool has_value() const noexcept { return value_ != nullptr; }
  explicit operator bool() const noexcept { return has_value(); }

  // Precondition for the dereferencing accessors: has_value().
  const Json& operator*() const noexcept { return *value_; }
  Json& operator*() noexcept { return *value_; }
  const Json* operator->() const noexcept { return value_.get(); }
  Json* operator->() noexcept { return value_.get(); }
  const Json* get() const noexcept { return value_.get(); }

  void reset() noexcept;

  // Two missing values are equal; a missing value never equals a present one.
  bool operator==(const JsonAny& other) const;

 private:
  std::unique_ptr<Json> value_;
};

}  // namespace platform
