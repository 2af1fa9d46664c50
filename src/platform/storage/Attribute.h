// Typed attributes of the object store's entities.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace platform::storage {

enum class AttributeType { Text, Integer, Boolean, Double };

// An attribute's value in memory: missing, or a value of the attribute's own type.
using AttributeValue = std::variant<std::monostate, std::string, int64_t, bool, double>;

template <class T>
struct AttributeTypeOf;
template <>
struct AttributeTypeOf<std::string> {
  static constexpr AttributeType value = AttributeType::Text;
};
template <>
struct AttributeTypeOf<int64_t> {
  static constexpr AttributeType value = AttributeType::Integer;
};
template <>
struct AttributeTypeOf<bool> {
  static constexpr AttributeType value = AttributeType::Boolean;
};
template <>
struct AttributeTypeOf<double> {
  static constexpr AttributeType value = AttributeType::Double;
};

// An attribute's name with its type, declared once beside its entity, so that reading and writing it is typed:
//   static constexpr TextAttribute nickName{"nickName"};
template <class T>
struct Attribute {
  using ValueType = T;
  static constexpr AttributeType type = AttributeTypeOf<T>::value;
  const char* name;
};

using TextAttribute = Attribute<std::string>;
using IntegerAttribute = Attribute<int64_t>;
using BooleanAttribute = Attribute<bool>;
using DoubleAttribute = Attribute<double>;

struct AttributeDescription {
  AttributeDescription(std::string name, AttributeType type) : name(std::move(name)), type(type) {}
  template <class T>
  AttributeDescription(const Attribute<T>& attribute)  // NOLINT(google-explicit-constructor): lists of attributes
      : name(attribute.name), type(Attribute<T>::type) {}

  std::string name;
  AttributeType type;
};

// Whether a value may be kept in an attribute of that type (missing always may).
bool fitsType(const AttributeValue& value, AttributeType type);

}  // namespace platform::storage
