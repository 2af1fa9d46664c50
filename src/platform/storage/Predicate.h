#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/storage/Attribute.h"

namespace platform::storage {

enum class Comparison {
  Equal,     // a missing value equals only a missing value
  NotEqual,  // a missing value differs from every value
  LessThan,  // a missing value is never less, nor is anything less than it
};

struct PredicateTerm {
  std::string attribute;
  Comparison comparison;
  AttributeValue value;
};

// Comparisons of attributes with values, all of which must hold (AND). Texts compare by their bytes, numbers
// by value, booleans as 0 and 1. The empty predicate matches every object.
//   Predicate().where(Friend::friendId, id).where(Friend::userId, owner)
class Predicate {
 public:
  template <class T>
  Predicate& where(const Attribute<T>& attribute, std::type_identity_t<std::optional<T>> value) {
    return addTyped(attribute.name, Comparison::Equal, std::move(value));
  }
  template <class T>
  Predicate& whereNot(const Attribute<T>& attribute, std::type_identity_t<std::optional<T>> value) {
    return addTyped(attribute.name, Comparison::NotEqual, std::move(value));
  }
  template <class T>
  Predicate& whereLess(const Attribute<T>& attribute, std::type_identity_t<std::optional<T>> value) {
    return addTyped(attribute.name, Comparison::LessThan, std::move(value));
  }

  Predicate& add(std::string attribute, Comparison comparison, AttributeValue value);
  const std::vector<PredicateTerm>& terms() const { return terms_; }
  bool isEmpty() const { return terms_.empty(); }

 private:
  template <class T>
  Predicate& addTyped(const char* attribute, Comparison comparison, std::optional<T> value) {
    return add(std::string(attribute), comparison, value ? AttributeValue(std::move(*value)) : AttributeValue());
  }

  std::vector<PredicateTerm> terms_;
};

}  // namespace platform::storage
