// Building the field tables of JSON-mapped records. Include only in the source files that define records.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/json/Json.h"
#include "platform/json/JsonModel.h"
#include "platform/text/NumberText.h"

namespace platform {
namespace json_fields {

// Stores the reason only when the caller asked for one, and always returns false, so a failing
// conversion can end with return fail(...).
inline bool fail(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

// Names a value's kind for failure reasons, such as "a list" or "text".
const char* kindName(const Json& value);

// Text fields take text, and numbers and booleans as their decimal text ("12", "0.5", "1").
template <class J>
bool toText(std::string& out, J&& value, std::string* why) {
  switch (value.type()) {
    case Json::value_t::string:
      // J is a forwarding reference, so an rvalue value has its string moved out instead of
      // copied; the other kinds are rendered fresh.
      if constexpr (std::is_rvalue_reference_v<J&&>) {
        out = std::move(value.template get_ref<std::string&>());
      } else {
        out = value.template get_ref<const std::string&>();
      }
      return true;
    case Json::value_t::number_integer:
      out = std::to_string(value.template get<int64_t>());
      return true;
    case Json::value_t::number_unsigned:
      out = std::to_string(value.template get<uint64_t>());
      return true;
    case Json::value_t::number_float:
      // Uses number_text::decimalText instead of std::to_string, which would write a fixed six
      // decimals (0.500000).
      out = number_text::decimalText(value.template get<double>());
      return true;
    case Json::value_t::boolean:
      out.assign(1, value.template get<bool>() ? '1' : '0');
      return true;
    // Null, objects and lists fall here and fail.
    default:
      return fail(why, std::string("expected text, got ") + kindName(value));
  }
}

bool toDouble(double& out, const Json& value, std::string* why);
// toInteger reads booleans as 0 or 1, accepts numeric text, keeps only the whole part of a
// fraction (2.9 gives 2), and refuses an unsigned value above INT64_MAX; toJsonAny checks the
// JsonKind before storing.
bool toInteger(int64_t& out, const Json& value, std::string* why);
bool toJsonAny(JsonAny& out, const Json& value, JsonKind kind, std::string* why);
bool toJsonAny(JsonAny& out, Json&& value, JsonKind kind, std::string* why);

template <class T>
struct FieldTraits {
  // The primary template handles only nested records; a member type with no specialization stops
  // compilation here.
  static_assert(std::is_base_of_v<JsonModel, T>, "unsupported field type of a JSON-mapped record");
  // A nested record, mapped with its own class and rules.
  template <class J>
  static bool assign(T& out, J&& value, JsonKind, std::string* why) {
    if (!value.is_object()) return fail(why, std::string("expected an object, got ") + kindName(value));
    // The nested record is filled as a temporary and assigned only on success, so a failure leaves
    // the member as it was.
    T record;
    if (!T::classInfo().fill(record, std::forward<J>(value), why)) return false;
    out = std::move(record);
    return true;
  }
};

template <>
struct FieldTraits<std::string> {
  template <class J>
  static bool assign(std::string& out, J&& value, JsonKind, std::string* why) {
    return toText(out, std::forward<J>(value), why);
  }
};

template <>
struct FieldTraits<double> {
  template <class J>
  static bool assign(double& out, J&& value, JsonKind, std::string* why) {
    return toDouble(out, value, why);
  }
};

// A single-precision field refuses a number beyond its range: narrowing one would not give a meaningful value.
template <>
struct FieldTraits<float> {
  template <class J>
  static bool assign(float& out, J&& value, JsonKind, std::string* why) {
    double wide = 0;
    if (!toDouble(wide, value, why)) return false;
    // The range test runs on the double before narrowing: 1e39 fails, while a tiny value such as
    // 1e-50 passes and narrows to zero.
    if (wide > std::numeric_limits<float>::max() || wide < -std::numeric_limits<float>::max()) {
      return fail(why, "number out of range");
    }
    out = static_cast<float>(wide);
    return true;
  }
};

template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct FieldTraits<I> {
  template <class J>
  static bool assign(I& out, J&& value, JsonKind, std::string* why) {
    // Every integer width goes through int64_t, so a uint64_t member tops out at INT64_MAX, since
    // toInteger refuses anything larger.
    int64_t wide = 0;
    if (!toInteger(wide, value, why)) return false;
    bool fits = false;
    if constexpr (std::is_signed_v<I>) {
      fits = wide >= static_cast<int64_t>(std::numeric_limits<I>::min()) &&
             wide <= static_cast<int64_t>(std::numeric_limits<I>::max());
    } else {
      // For uint8_t: 300 and -1 fail, 255 fits; wide >= 0 is tested first, so the cast to uint64_t
      // never sees a negative.
      fits = wide >= 0 && static_cast<uint64_t>(wide) <= static_cast<uint64_t>(std::numeric_limits<I>::max());
    }
    if (!fits) return fail(why, "number out of range");
    out = static_cast<I>(wide);
    return true;
  }
};

template <>
struct FieldTraits<JsonAny> {
  template <class J>
  static bool assign(JsonAny& out, J&& value, JsonKind kind, std::string* why) {
    // Forwarding lets a moved-in value move into the JsonAny; kind limits it to a list or an
    // object.
    return toJsonAny(out, std::forward<J>(value), kind, why);
  }
};

template <class T>
struct FieldTraits<std::optional<T>> {
  template <class J>
  static bool assign(std::optional<T>& out, J&& value, JsonKind kind, std::string* why) {
    // Mapping skips null and missing keys before assign, so those leave the optional empty;
    // otherwise it is set only when the inner conversion succeeds.
    T inner{};
    if (!FieldTraits<T>::assign(inner, std::forward<J>(value), kind, why)) return false;
    out = std::move(inner);
    return true;
  }
};

// A list of records, mapped element by element; one failing element fails the list.
template <class T>
struct FieldTraits<std::vector<T>> {
  template <class J>
  static bool assign(std::vector<T>& out, J&& value, JsonKind kind, std::string* why) {
    if (!value.is_array()) return fail(why, std::string("expected a list, got ") + kindName(value));
    // A new vector replaces out only when every element converts, so a failure leaves the member
    // unchanged.
    std::vector<T> items;
    items.reserve(value.size());
    size_t index = 0;
    // auto& binds to the forwarded value's elements, so with an rvalue each element is moved into
    // its item.
    for (auto& element : value) {
      // A null element fails the whole list instead of being skipped; reasons gain the index, as
      // in "item 2: number out of range".
      if (element.is_null()) return fail(why, "null item " + std::to_string(index));
      T item{};
      bool ok = false;
      if constexpr (std::is_rvalue_reference_v<J&&>) {
        ok = FieldTraits<T>::assign(item, std::move(element), kind, why);
      } else {
        ok = FieldTraits<T>::assign(item, element, kind, why);
      }
      if (!ok) {
        if (why) *why = "item " + std::to_string(index) + ": " + *why;
        return false;
      }
      items.push_back(std::move(item));
      ++index;
    }
    out = std::move(items);
    return true;
  }
};

// How a field is filled in place when a record is read straight from text: text fields take the parser's text,
// record fields and lists of records are filled where they stand. Other fields take a parsed value.
template <class T>
struct InPlace {
  // No in-place path: the direct reader hands such a field a parsed value through take.
  static constexpr bool text = false;
  static constexpr bool record = false;
  static constexpr bool list = false;
};
template <>
struct InPlace<std::string> {
  static constexpr bool text = true, record = false, list = false;
  static void set(std::string& out, const std::string& value) { out = value; }
};
template <>
struct InPlace<std::optional<std::string>> {
  static constexpr bool text = true, record = false, list = false;
  static void set(std::optional<std::string>& out, const std::string& value) { out = value; }
};
template <class T>
requires std::is_base_of_v<JsonModel, T> struct InPlace<T> {
  static constexpr bool text = false, record = true, list = false;
  using Record = T;
  static JsonModel* place(T& out) {
    // Resets the member to a fresh record before the reader fills it, so fields of an earlier
    // value do not linger.
    out = T{};
    return &out;
  }
};
template <class T>
requires std::is_base_of_v<JsonModel, T> struct InPlace<std::optional<T>> {
  static constexpr bool text = false, record = true, list = false;
  using Record = T;
  // emplace builds a fresh record even when one was already held.
  static JsonModel* place(std::optional<T>& out) { return &out.emplace(); }
};
template <class T>
requires std::is_base_of_v<JsonModel, T> struct InPlace<std::vector<T>> {
  static constexpr bool text = false, record = false, list = true;
  using Record = T;
  // clear keeps earlier items from mixing with the new ones; place then appends one item per
  // object read.
  static void start(std::vector<T>& out) { out.clear(); }
  static JsonModel* place(std::vector<T>& out) { return &out.emplace_back(); }
};
template <class T>
requires std::is_base_of_v<JsonModel, T> struct InPlace<std::optional<std::vector<T>>> {
  static constexpr bool text = false, record = false, list = true;
  using Record = T;
  // A fresh empty vector marks the list as present, even when the text's list has no items.
  static void start(std::optional<std::vector<T>>& out) { out.emplace(); }
  // Dereferences the optional, so start must run first; the reader calls startList when the array
  // opens, before any item.
  static JsonModel* place(std::optional<std::vector<T>>& out) { return &out->emplace_back(); }
};

template <auto Member>
struct MemberInfo;
// Splits a member pointer into its class and member type, which field() uses to cast the record
// and to pick the traits.
template <class C, class T, T C::*M>
struct MemberInfo<M> {
  using Class = C;
  using Type = T;
};

}  // namespace json_fields

// One entry of a field table: the JSON key, whether the reply must carry it, and the member it fills.
template <auto Member>
FieldDescriptor field(std::string name, Presence presence, JsonKind kind = JsonKind::Any) {
  using Info = json_fields::MemberInfo<Member>;
  using Traits = json_fields::FieldTraits<typename Info::Type>;
  FieldDescriptor descriptor;
  descriptor.name = std::move(name);
  descriptor.presence = presence;
  descriptor.kind = kind;
  // The captureless lambdas convert to the descriptor's plain function pointers; the static_cast
  // is right only when the record really is of the member's class or one derived from it.
  descriptor.assign = [](JsonModel& record, const Json& value, JsonKind k, std::string* why) {
    return Traits::assign(static_cast<typename Info::Class&>(record).*Member, value, k, why);
  };
  // The value is moved on, so strings and nested values move into the member.
  descriptor.take = [](JsonModel& record, Json&& value, JsonKind k, std::string* why) {
    return Traits::assign(static_cast<typename Info::Class&>(record).*Member, std::move(value), k, why);
  };
  using Place = json_fields::InPlace<typename Info::Type>;
  // Only text members get setText; the others keep null, which sends the reader to the
  // parsed-value path.
  if constexpr (Place::text) {
    descriptor.setText = [](JsonModel& record, const std::string& text) {
      Place::set(static_cast<typename Info::Class&>(record).*Member, text);
    };
  }
  if constexpr (Place::record || Place::list) {
    // The element class is reached through a function, so Record::classInfo() runs only when a
    // descriptor is used, not while this table is built.
    descriptor.recordClass = []() -> const ModelClass& { return Place::Record::classInfo(); };
    descriptor.listOfRecords = Place::list;
    descriptor.placeRecord = [](JsonModel& record) {
      return Place::place(static_cast<typename Info::Class&>(record).*Member);
    };
  }
  // Only list members get startList, which the reader calls when their array opens.
  if constexpr (Place::list) {
    descriptor.startList = [](JsonModel& record) { Place::start(static_cast<typename Info::Class&>(record).*Member); };
  }
  return descriptor;
}

template <class T>
std::shared_ptr<JsonModel> makeRecord() {
  // The factory each descriptor stores; make() returns its result.
  return std::make_shared<T>();
}

// The descriptor of record class T, derived from Base (JsonModel for a plain record).
template <class T, class Base = JsonModel>
ModelClass describeClass(std::string name, std::vector<FieldDescriptor> fields) {
  const ModelClass* base = nullptr;
  // With a real Base, its descriptor's fields come first: a Base with fields a and b, and T
  // declaring c, gives allFields a, b, c.
  if constexpr (!std::is_same_v<Base, JsonModel>) base = &Base::classInfo();
  // Returned as a prvalue, which guaranteed elision allows although ModelClass cannot be copied;
  // classInfo() binds it to a static local.
  return ModelClass(std::move(name), base, &makeRecord<T>, std::move(fields));
}

}  // namespace platform

// A field whose JSON key is the member's own name, as every record of this app declares them.
#define VELMO_FIELD(Class, member, presence) ::platform::field<&Class::member>(#member, ::platform::Presence::presence)
// Same, plus the JsonKind; every member type stores it, but only the JsonAny conversion reads it.
#define VELMO_JSON_FIELD(Class, member, presence, kind) \
  ::platform::field<&Class::member>(#member, ::platform::Presence::presence, ::platform::JsonKind::kind)
