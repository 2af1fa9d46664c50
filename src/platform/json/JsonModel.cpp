#include "platform/json/JsonModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/json/JsonModelFields.h"
#include "platform/json/JsonParse.h"
#include "platform/json/JsonTreeBuilder.h"

namespace platform {

ModelClass::ModelClass(std::string name, const ModelClass* base, Factory factory, std::vector<FieldDescriptor> fields)
    : name_(std::move(name)), base_(base), factory_(factory), fields_(std::move(fields)) {
  if (base_) {
    allFields_ = base_->allFields_;
    readableDirectly_ = base_->readableDirectly_;
  }
  for (const FieldDescriptor& f : fields_) {
    if (fieldIndex(f.name) >= 0) readableDirectly_ = false;
    allFields_.push_back(&f);
  }
}

int ModelClass::fieldIndex(std::string_view key) const {
  for (size_t i = 0; i < allFields_.size(); ++i) {
    const std::string& name = allFields_[i]->name;
    if (name.size() == key.size() && std::memcmp(name.data(), key.data(), key.size()) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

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

namespace {

// Fills a record from the parser's events, without a parsed value in between: text goes straight into text
// fields, nested records and lists of records are filled where they stand, and only fields that keep a JSON
// value (or take one the quick way cannot) get a parsed value of their own. It gives up (false from an event)
// on anything the mapping from a parsed value would refuse or might read otherwise, a repeated key among a
// record's fields included; the caller then maps from a parsed value, which decides.
class RecordReader {
 public:
  // `kept`, when given, is an object that receives the outermost record's members named in `keep` (which no
  // field of the class may take), as a parsed value would hold them.
  RecordReader(const ModelClass& cls, JsonModel& record, std::initializer_list<std::string_view> keep, Json* kept)
      : topClass_(cls), topRecord_(record), keep_(keep), kept_(kept) {}

  bool null() {
    if (tree_) return tree_->null() && treeValueDone();
    if (skipping_) return true;
    if (frames_.empty()) return false;  // the text must hold an object
    Frame& frame = frames_.back();
    if (frame.listField) return false;  // a null item fails the list
    if (frame.pending == kKept) return keep(Json(nullptr));
    if (frame.pending < 0) return true;
    // A null field counts as a missing one; whether it may be missing is checked at the record's end.
    frame.pending = -1;
    return true;
  }
  bool boolean(bool value) { return scalar(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return scalar(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return scalar(Json(value)); }
  bool number_float(Json::number_float_t value, const std::string&) { return scalar(Json(value)); }
  bool string(std::string& value) {
    if (tree_) return tree_->string(value) && treeValueDone();
    if (skipping_) return true;
    if (frames_.empty()) return false;  // the text must hold an object
    Frame& frame = frames_.back();
    if (frame.listField) return false;
    if (frame.pending == kKept) return keep(Json(value));
    if (frame.pending < 0) return true;
    const FieldDescriptor& f = *frame.cls->allFields()[static_cast<size_t>(frame.pending)];
    if (f.setText) {
      f.setText(*frame.record, value);
      return fieldDone(frame);
    }
    return take(frame, f, Json(value));
  }
  bool binary(Json::binary_t&) { return false; }

  bool start_object(std::size_t) {
    if (++depth_ > kMaxJsonDepth) return false;
    if (tree_) return tree_->start_object(0);
    if (skipping_) return enterSkipped();
    if (frames_.empty()) {
      frames_.push_back(Frame{&topClass_, &topRecord_, nullptr, -1, 0});
      return enterRecord();
    }
    Frame& frame = frames_.back();
    if (frame.listField) {
      JsonModel* item = frame.listField->placeRecord(*frame.record);
      frames_.push_back(Frame{&frame.listField->recordClass(), item, nullptr, -1, 0});
      return enterRecord();
    }
    if (frame.pending == kKept) return startTree(Json::value_t::object);
    if (frame.pending < 0) return enterSkipped();
    const FieldDescriptor& f = *frame.cls->allFields()[static_cast<size_t>(frame.pending)];
    if (f.recordClass && !f.listOfRecords) {
      JsonModel* nested = f.placeRecord(*frame.record);
      frames_.push_back(Frame{&f.recordClass(), nested, nullptr, -1, 0});
      return enterRecord();
    }
    if (f.recordClass) return false;  // a list field given an object
    return startTree(Json::value_t::object);
  }
  bool start_array(std::size_t) {
    if (++depth_ > kMaxJsonDepth) return false;
    if (tree_) return tree_->start_array(0);
    if (skipping_) return enterSkipped();
    if (frames_.empty()) return false;  // the text must hold an object
    Frame& frame = frames_.back();
    if (frame.listField) return false;  // items of a list of records are objects
    if (frame.pending == kKept) return startTree(Json::value_t::array);
    if (frame.pending < 0) return enterSkipped();
    const FieldDescriptor& f = *frame.cls->allFields()[static_cast<size_t>(frame.pending)];
    if (f.recordClass && f.listOfRecords) {
      f.startList(*frame.record);
      frames_.push_back(Frame{frame.cls, frame.record, &f, -1, 0});
      return true;
    }
    if (f.recordClass) return false;  // a record field given a list
    return startTree(Json::value_t::array);
  }
  bool key(std::string& name) {
    if (tree_) return tree_->key(name);
    if (skipping_) return true;
    Frame& frame = frames_.back();
    frame.pending = frame.cls->fieldIndex(name);
    if (frame.pending < 0 && frames_.size() == 1 && kept_ &&
        std::find(keep_.begin(), keep_.end(), std::string_view(name)) != keep_.end()) {
      frame.pending = kKept;
      keptName_ = name;
    }
    if (frame.pending >= 0) {
      const size_t at = frame.seenAt + static_cast<size_t>(frame.pending);
      if (keySeen_[at]) return false;  // a repeated key: the parsed value keeps its last value
      keySeen_[at] = 1;
    }
    return true;
  }
  bool end_object() {
    --depth_;
    if (tree_) return tree_->end_object() && treeValueDone();
    if (skipping_) return leaveSkipped();
    Frame& frame = frames_.back();
    const auto& fields = frame.cls->allFields();
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i]->presence == Presence::Required && !filled_[frame.seenAt + i]) return false;
    }
    keySeen_.resize(frame.seenAt);
    filled_.resize(frame.seenAt);
    frames_.pop_back();
    if (frames_.empty()) return true;
    Frame& parent = frames_.back();
    return parent.listField ? true : fieldDone(parent);
  }
  bool end_array() {
    --depth_;
    if (tree_) return tree_->end_array() && treeValueDone();
    if (skipping_) return leaveSkipped();
    frames_.pop_back();  // a list of records
    return fieldDone(frames_.back());
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  struct Frame {
    const ModelClass* cls;
    JsonModel* record;
    // Set while the items of this list field of `record` are read.
    const FieldDescriptor* listField;
    // The field whose value comes next (index in cls->allFields()), or -1 for a key without a field.
    int pending;
    // Where this record's marks start in keySeen_ and filled_.
    size_t seenAt;
  };

  bool enterSkipped() {
    ++skipping_;
    return true;
  }
  bool leaveSkipped() {
    --skipping_;
    return true;
  }

  bool enterRecord() {
    Frame& frame = frames_.back();
    if (!frame.cls->readableDirectly()) return false;
    frame.seenAt = keySeen_.size();
    keySeen_.resize(frame.seenAt + frame.cls->allFields().size(), 0);
    filled_.resize(keySeen_.size(), 0);
    return true;
  }

  bool scalar(Json&& value) {
    if (tree_) return tree_->put(std::move(value)) && treeValueDone();
    if (skipping_) return true;
    if (frames_.empty()) return false;  // the text must hold an object
    Frame& frame = frames_.back();
    if (frame.listField) return false;
    if (frame.pending == kKept) return keep(std::move(value));
    if (frame.pending < 0) return true;
    return take(frame, *frame.cls->allFields()[static_cast<size_t>(frame.pending)], std::move(value));
  }

  bool take(Frame& frame, const FieldDescriptor& f, Json&& value) {
    if (!f.take(*frame.record, std::move(value), f.kind, nullptr)) return false;
    return fieldDone(frame);
  }

  bool keep(Json&& value) {
    (*kept_)[keptName_] = std::move(value);
    frames_.back().pending = -1;
    return true;
  }

  bool fieldDone(Frame& frame) {
    filled_[frame.seenAt + static_cast<size_t>(frame.pending)] = 1;
    frame.pending = -1;
    return true;
  }

  bool startTree(Json::value_t type) {
    treeValue_ = Json();
    tree_.emplace(treeValue_);
    return type == Json::value_t::object ? tree_->start_object(0) : tree_->start_array(0);
  }

  // After an event inside a field's own value: hands the value to the field once it is complete.
  bool treeValueDone() {
    if (!tree_->done()) return true;
    tree_.reset();
    Frame& frame = frames_.back();
    if (frame.pending == kKept) return keep(std::move(treeValue_));
    return take(frame, *frame.cls->allFields()[static_cast<size_t>(frame.pending)], std::move(treeValue_));
  }

  static constexpr int kKept = -2;  // `pending` of a member to keep

  const ModelClass& topClass_;
  JsonModel& topRecord_;
  std::initializer_list<std::string_view> keep_;
  Json* kept_;
  std::string keptName_;
  std::vector<Frame> frames_;
  std::vector<unsigned char> keySeen_;
  std::vector<unsigned char> filled_;
  int depth_ = 0;
  int skipping_ = 0;  // nesting inside a value no field takes
  Json treeValue_;
  std::optional<json_reading::TreeBuilder> tree_;
};

}  // namespace

bool ModelClass::readText(JsonModel& record, std::string_view text, std::initializer_list<std::string_view> keep,
                          Json* kept) const {
  if (!readableDirectly_ || text.find('\0') != std::string_view::npos) return false;
  for (std::string_view name : keep) {
    if (fieldIndex(name) >= 0) return false;
  }
  if (kept) *kept = Json::object();
  RecordReader reader(*this, record, keep, kept);
  return Json::sax_parse(text.begin(), text.end(), &reader);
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
  if (readText(*record, text)) return record;
  record = make();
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
