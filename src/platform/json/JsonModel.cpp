#include "platform/json/JsonModel.h"

#include <cmath>

#include "platform/json/JsonModelFields.h"
#include "platform/json/JsonParse.h"

namespace platform {

ModelClass::ModelClass(std::string name, const ModelClass* base, Factory factory, std::vector<FieldDescriptor> fields)
    : name_(std::move(name)), base_(base), factory_(factory), fields_(std::move(fields)) {}

bool ModelClass::isKindOf(const ModelClass& other) const {
  for (const ModelClass* c = this; c; c = c->base_) {
    if (c == &other) return true;
  }
  return false;
}

namespace {

// With Move, field values are moved out of the object (each key is read once, by one class).
template <bool Move>
bool fillFields(const ModelClass& cls, JsonModel& record, std::conditional_t<Move, Json&, const Json&> object,
                std::string* why) {
  if (!object.is_object()) {
    return json_fields::fail(why, cls.name() + ": expected an object, got " + json_fields::kindName(object));
  }
  if (cls.base() && !fillFields<Move>(*cls.base(), record, object, why)) return false;
  for (const FieldDescriptor& f : cls.fields()) {
    auto it = object.find(f.name);
    if (it == object.end() || it->is_null()) {
      if (f.presence == Presence::Required) return json_fields::fail(why, cls.name() + ": missing " + f.name);
      continue;
    }
    bool ok = false;
    if constexpr (Move) {
      ok = f.take(record, std::move(*it), f.kind, why);
    } else {
      ok = f.assign(record, *it, f.kind, why);
    }
    if (!ok) {
      if (why) *why = cls.name() + "." + f.name + ": " + *why;
      return false;
    }
  }
  return true;
}

}  // namespace

bool ModelClass::fill(JsonModel& record, const Json& object, std::string* why) const {
  return fillFields<false>(*this, record, object, why);
}

bool ModelClass::fill(JsonModel& record, Json&& object, std::string* why) const {
  return fillFields<true>(*this, record, object, why);
}

bool ModelClass::fillFromText(JsonModel& record, std::string_view text, std::string* why) const {
  std::optional<Json> parsed = parseJson(text, why);
  if (!parsed) return false;
  return fill(record, std::move(*parsed), why);
}

std::shared_ptr<JsonModel> ModelClass::map(const Json& object, std::string* why) const {
  auto record = make();
  return fill(*record, object, why) ? record : nullptr;
}

std::shared_ptr<JsonModel> ModelClass::map(Json&& object, std::string* why) const {
  auto record = make();
  return fill(*record, std::move(object), why) ? record : nullptr;
}

std::shared_ptr<JsonModel> ModelClass::mapText(std::string_view text, std::string* why) const {
  auto record = make();
  return fillFromText(*record, text, why) ? record : nullptr;
}

namespace json_fields {

const char* kindName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::string:
      return "text";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "a number";
    default:
      return "an unsupported value";
  }
}

bool toDouble(double& out, const Json& value, std::string* why) {
  if (value.is_number() || value.is_boolean()) {
    out = value.is_boolean() ? (value.get<bool>() ? 1.0 : 0.0) : value.get<double>();
    return true;
  }
  if (value.is_string()) {
    if (auto parsed = number_text::parseDouble(value.get_ref<const std::string&>())) {
      out = *parsed;
      return true;
    }
    return fail(why, "text is not a number");
  }
  return fail(why, std::string("expected a number, got ") + kindName(value));
}

bool toInteger(int64_t& out, const Json& value, std::string* why) {
  switch (value.type()) {
    case Json::value_t::number_integer:
      out = value.get<int64_t>();
      return true;
    case Json::value_t::number_unsigned: {
      const auto u = value.get<uint64_t>();
      if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return fail(why, "number out of range");
      out = static_cast<int64_t>(u);
      return true;
    }
    case Json::value_t::boolean:
      out = value.get<bool>() ? 1 : 0;
      return true;
    case Json::value_t::number_float:
    case Json::value_t::string: {
      double d = 0;
      if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (auto i = number_text::parseInteger(text)) {
          out = *i;
          return true;
        }
        auto parsed = number_text::parseDouble(text);
        if (!parsed) return fail(why, "text is not a number");
        d = *parsed;
      } else {
        d = value.get<double>();
      }
      // An integer field keeps the whole part of a fractional number.
      if (!(d > -9.2e18 && d < 9.2e18)) return fail(why, "number out of range");
      out = static_cast<int64_t>(std::trunc(d));
      return true;
    }
    default:
      return fail(why, std::string("expected a number, got ") + kindName(value));
  }
}

namespace {
bool kindAccepts(JsonKind kind, const Json& value, std::string* why) {
  if (kind == JsonKind::List && !value.is_array()) {
    return fail(why, std::string("expected a list, got ") + kindName(value));
  }
  if (kind == JsonKind::Dictionary && !value.is_object()) {
    return fail(why, std::string("expected an object, got ") + kindName(value));
  }
  return true;
}
}  // namespace

bool toJsonAny(JsonAny& out, const Json& value, JsonKind kind, std::string* why) {
  if (!kindAccepts(kind, value, why)) return false;
  out = JsonAny(value);
  return true;
}

bool toJsonAny(JsonAny& out, Json&& value, JsonKind kind, std::string* why) {
  if (!kindAccepts(kind, value, why)) return false;
  out = JsonAny(std::move(value));
  return true;
}

}  // namespace json_fields
}  // namespace platform
