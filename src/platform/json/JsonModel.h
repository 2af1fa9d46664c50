// Records filled from JSON objects by field name (the app's JSON-to-model mapper).
//
// Every record class declares a field table (see JsonModelFields.h). Mapping matches the object's keys to the
// fields by exact, case-sensitive name, ignores keys without a field, fails as a whole when a required field is
// missing or null or when any field or nested record cannot take its value, and never hands out a half-filled
// record. Class descriptors and the mapping functions may be used from any thread.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/JsonAny.h"
#include "platform/json/JsonFwd.h"

namespace platform {

class JsonModel;
class ModelClass;

enum class Presence { Required, Optional };

// What a field that holds a raw JSON value (a JsonAny member) accepts.
enum class JsonKind { Any, List, Dictionary };

struct FieldDescriptor {
  std::string name;
  Presence presence = Presence::Optional;
  JsonKind kind = JsonKind::Any;
  // Fill the field from a present, non-null value; false (with a reason) when the value cannot be taken.
  bool (*assign)(JsonModel& record, const Json& value, JsonKind kind, std::string* why) = nullptr;
  bool (*take)(JsonModel& record, Json&& value, JsonKind kind, std::string* why) = nullptr;

  // Reading a record straight from text fills some fields in place. A text field given text:
  void (*setText)(JsonModel& record, const std::string& text) = nullptr;
  // A field that holds one record (`listOfRecords` false) or a list of records: the records' class, and the
  // record to fill next (the field's own, fresh; or a fresh last item of the list).
  const ModelClass& (*recordClass)() = nullptr;
  bool listOfRecords = false;
  JsonModel* (*placeRecord)(JsonModel& record) = nullptr;
  // An empty (present) list in the field.
  void (*startList)(JsonModel& record) = nullptr;
};

// The run-time description of one record class: its exact name, base class and fields.
class ModelClass {
 public:
  using Factory = std::shared_ptr<JsonModel> (*)();

  ModelClass(std::string name, const ModelClass* base, Factory factory, std::vector<FieldDescriptor> fields);
  // A class is one static object that records and other classes point to.
  ModelClass(const ModelClass&) = delete;
  ModelClass& operator=(const ModelClass&) = delete;

  const std::string& name() const { return name_; }
  const ModelClass* base() const { return base_; }
  // The fields this class declares itself; the base's come first when mapping.
  const std::vector<FieldDescriptor>& fields() const { return fields_; }
  // True for this class and every class derived from `other`.
  bool isKindOf(const ModelClass& other) const;

  // A new, empty record of this class. The caller owns it.
  std::shared_ptr<JsonModel> make() const { return factory_(); }

  // A complete record, or null when the value does not map (the reason in `why` when given).
  std::shared_ptr<JsonModel> map(const Json& object, std::string* why = nullptr) const;
  std::shared_ptr<JsonModel> map(Json&& object, std::string* why = nullptr) const;
  std::shared_ptr<JsonModel> mapText(std::string_view text, std::string* why = nullptr) const;

  // Fill a fresh record of this class (or of a class derived from it). On failure the record is in an
  // unspecified state and must be thrown away; the public mapping functions do that.
  bool fill(JsonModel& record, const Json& object, std::string* why) const;
  bool fill(JsonModel& record, Json&& object, std::string* why) const;
  bool fillFromText(JsonModel& record, std::string_view text, std::string* why) const;
  // Fills a fresh record from text without building a parsed value first. False when it could not make a whole
  // record of it the quick way (any fault, or a repeated key); then the record must be thrown away and the text
  // mapped with fillFromText, which gives the same record or none, and the reason.
  // `kept`, when given, receives (as an object) the values of the text's outermost members named in `keep`,
  // none of which may be a field of the class.
  bool readText(JsonModel& record, std::string_view text, std::initializer_list<std::string_view> keep = {},
                Json* kept = nullptr) const;

  // Every field of the class, the base's first.
  const std::vector<const FieldDescriptor*>& allFields() const { return allFields_; }
  // False when a key is declared twice along the bases: such a class is mapped only from a parsed value.
  bool readableDirectly() const { return readableDirectly_; }
  // The index in allFields() of the field with this JSON key, or -1.
  int fieldIndex(std::string_view key) const;

 private:
  std::string name_;
  const ModelClass* base_;
  Factory factory_;
  std::vector<FieldDescriptor> fields_;
  std::vector<const FieldDescriptor*> allFields_;
  bool readableDirectly_ = true;
};

// Base of every JSON-mapped record. Records are plain values: copying one copies every field.
class JsonModel {
 public:
  virtual ~JsonModel() = default;
  virtual const ModelClass& modelClass() const = 0;

 protected:
  JsonModel() = default;
  JsonModel(const JsonModel&) = default;
  JsonModel(JsonModel&&) = default;
  JsonModel& operator=(const JsonModel&) = default;
  JsonModel& operator=(JsonModel&&) = default;
};

// Gives a record class its typed mapping functions. `Derived` defines `static const ModelClass& classInfo()`.
template <class Derived, class Base = JsonModel>
class JsonRecord : public Base {
 public:
  const ModelClass& modelClass() const override { return Derived::classInfo(); }

  static std::optional<Derived> fromJson(const Json& object, std::string* why = nullptr) {
    Derived record;
    if (!Derived::classInfo().fill(record, object, why)) return std::nullopt;
    return record;
  }
  static std::optional<Derived> fromJson(Json&& object, std::string* why = nullptr) {
    Derived record;
    if (!Derived::classInfo().fill(record, std::move(object), why)) return std::nullopt;
    return record;
  }
  // The text must hold one JSON object.
  static std::optional<Derived> fromText(std::string_view text, std::string* why = nullptr) {
    {
      Derived record;
      if (Derived::classInfo().readText(record, text)) return record;
    }
    Derived record;
    if (!Derived::classInfo().fillFromText(record, text, why)) return std::nullopt;
    return record;
  }
};

}  // namespace platform
