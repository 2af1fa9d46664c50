/*
 * Builds a keyed archive by flattening values into objects_, a flat table in which each container
 * or object refers to its children by uid, meaning their index in the table. A container reserves
 * its slot before adding its children, so its uid is lower than theirs. A class description is
 * added once per name and reused after that. Equal plain values are written again each time they
 * occur. Any error sets failed_, and finish then returns nothing.
 */
#include "platform/archive/KeyedArchiver.h"

#include <cassert>

#include "platform/archive/ArchiveLayout.h"
#include "platform/plist/PropertyList.h"

namespace platform {

namespace layout = archive_layout;

// Slot 0 holds the null marker, so the 0 that add returns for None refers to it.
KeyedArchiver::KeyedArchiver() { objects_.emplace_back(layout::kNull); }

uint64_t KeyedArchiver::classUid(const std::string& name, const std::vector<std::string>& chain) {
  auto it = classes_.find(name);
  if (it != classes_.end()) return it->second;
  PlistValue description = PlistValue::dictionary();
  description.set(layout::kClassName, PlistValue(name));
  PlistValue classes = PlistValue::array();
  for (const auto& c : chain) classes.append(PlistValue(c));
  description.set(layout::kClasses, std::move(classes));
  objects_.push_back(std::move(description));
  const uint64_t uid = objects_.size() - 1;
  classes_.emplace(name, uid);
  return uid;
}

uint64_t KeyedArchiver::add(const PlistValue& value, int depth) {
  // Past the limit the archive keeps being built, but failed_ makes finish return nothing.
  if (depth > layout::kMaxDepth) {
    failed_ = true;
    return 0;
  }
  switch (value.type()) {
    case PlistValue::Type::None:
      return 0;
    case PlistValue::Type::Uid:
      failed_ = true;  // references belong to the layout, not to the values
      return 0;
    case PlistValue::Type::String:
    case PlistValue::Type::Integer:
    case PlistValue::Type::Real:
    case PlistValue::Type::Boolean:
    case PlistValue::Type::Data:
      objects_.push_back(value);
      return objects_.size() - 1;
    case PlistValue::Type::Date: {
      PlistValue object = PlistValue::dictionary();
      // Seconds are counted from the reference epoch as a double, so earlier dates come out
      // negative.
      const auto since = value.asDate()->time_since_epoch() - layout::kReferenceEpoch;
      object.set(layout::kTimeKey, PlistValue::real(std::chrono::duration<double>(since).count()));
      object.set(layout::kClass, PlistValue::uid(classUid(layout::kDateClass, {layout::kDateClass, "NSObject"})));
      objects_.push_back(std::move(object));
      return objects_.size() - 1;
    }
    // For example, ["a"] as the root: slot 1 is reserved for the list, "a" lands in slot 2 and the
    // list's class description in slot 3. Slot 1 then holds {NS.objects: [uid 2], $class: uid 3}.
    case PlistValue::Type::Array: {
      objects_.emplace_back();  // the list's place comes before its items'
      const uint64_t uid = objects_.size() - 1;
      PlistValue refs = PlistValue::array();
      for (const auto& item : value.items()) refs.append(PlistValue::uid(add(item, depth + 1)));
      PlistValue object = PlistValue::dictionary();
      object.set(layout::kObjectsKey, std::move(refs));
      object.set(layout::kClass, PlistValue::uid(classUid(layout::kArrayClass, {layout::kArrayClass, "NSObject"})));
      objects_[uid] = std::move(object);
      return uid;
    }
    case PlistValue::Type::Dictionary: {
      objects_.emplace_back();
      const uint64_t uid = objects_.size() - 1;
      PlistValue keys = PlistValue::array();
      PlistValue refs = PlistValue::array();
      for (const auto& entry : value.entries()) {
        // Each key is written as a string object, and key i is added just before value i.
        keys.append(PlistValue::uid(add(PlistValue(entry.key), depth + 1)));
        refs.append(PlistValue::uid(add(entry.value, depth + 1)));
      }
      PlistValue object = PlistValue::dictionary();
      object.set(layout::kKeysKey, std::move(keys));
      object.set(layout::kObjectsKey, std::move(refs));
      object.set(layout::kClass,
                 PlistValue::uid(classUid(layout::kDictionaryClass, {layout::kDictionaryClass, "NSObject"})));
      objects_[uid] = std::move(object);
      return uid;
    }
  }
  return 0;
}

uint64_t KeyedArchiver::add(const Codable& object) {
  // building_ counts the Codable objects still being encoded, so this limits how deeply they nest.
  if (building_.size() > static_cast<size_t>(layout::kMaxDepth)) {
    failed_ = true;
    return 0;
  }
  // The slot is reserved before encodeWithCoder runs, so any objects it nests come after it in the
  // table.
  objects_.emplace_back();
  const uint64_t uid = objects_.size() - 1;
  building_.push_back(PlistValue::dictionary());
  object.encodeWithCoder(*this);
  // The fields are moved out before popping, because encodeWithCoder wrote them into
  // building_.back().
  PlistValue fields = std::move(building_.back());
  building_.pop_back();
  const std::string name = object.archiveClassName();
  fields.set(layout::kClass, PlistValue::uid(classUid(name, {name, "NSObject"})));
  objects_[uid] = std::move(fields);
  return uid;
}

void KeyedArchiver::encodeObject(const PlistValue& value, std::string_view key) {
  assert(!building_.empty() && "encode fields from encodeWithCoder only");
  // A plain value starts at the number of open Codables, so its nesting counts toward the same
  // limit.
  const uint64_t uid = add(value, static_cast<int>(building_.size()));
  building_.back().set(key, PlistValue::uid(uid));
}

void KeyedArchiver::encodeObject(const Codable& object, std::string_view key) {
  assert(!building_.empty() && "encode fields from encodeWithCoder only");
  const uint64_t uid = add(object);
  building_.back().set(key, PlistValue::uid(uid));
}

void KeyedArchiver::encodeString(const std::optional<std::string>& text, std::string_view key) {
  // An unset text writes no key at all.
  if (text) encodeObject(PlistValue(*text), key);
}

void KeyedArchiver::encodeBool(bool value, std::string_view key) {
  assert(!building_.empty());
  // Scalars go into the field dictionary itself and take no slot in the table.
  building_.back().set(key, PlistValue::boolean(value));
}

void KeyedArchiver::encodeInteger(int64_t value, std::string_view key) {
  assert(!building_.empty());
  building_.back().set(key, PlistValue::integer(value));
}

void KeyedArchiver::encodeDouble(double value, std::string_view key) {
  assert(!building_.empty());
  building_.back().set(key, PlistValue::real(value));
}

std::optional<std::string> KeyedArchiver::finish(uint64_t root) {
  if (failed_) return std::nullopt;
  PlistValue top = PlistValue::dictionary();
  top.set(layout::kVersion, PlistValue::integer(layout::kArchiveVersion));
  top.set(layout::kArchiver, PlistValue(layout::kArchiverName));
  PlistValue rootRef = PlistValue::dictionary();
  rootRef.set(layout::kRoot, PlistValue::uid(root));
  top.set(layout::kTop, std::move(rootRef));
  // The table is moved into the top dictionary, so finish can run only once per archiver.
  top.set(layout::kObjects, PlistValue::array(std::move(objects_)));
  return property_list::write(top, property_list::Format::Binary);
}

std::optional<std::string> KeyedArchiver::archivedDataWithRootObject(const PlistValue& root) {
  // A None root returns none before any table is built.
  if (root.isNone()) return std::nullopt;
  KeyedArchiver archiver;
  const uint64_t uid = archiver.add(root, 0);
  return archiver.finish(uid);
}

std::optional<std::string> KeyedArchiver::archivedDataWithRootDictionary(const std::vector<ArchivedEntry>& entries) {
  KeyedArchiver archiver;
  // The root dictionary reserves slot 1 before any of its entries.
  archiver.objects_.emplace_back();
  const uint64_t uid = archiver.objects_.size() - 1;
  PlistValue keys = PlistValue::array();
  PlistValue refs = PlistValue::array();
  for (const auto& entry : entries) {
    keys.append(PlistValue::uid(archiver.add(PlistValue(entry.key), 1)));
    // A Codable entry starts with building_ empty, so its own depth check begins at zero.
    refs.append(PlistValue::uid(entry.object ? archiver.add(*entry.object) : archiver.add(entry.value, 1)));
  }
  PlistValue object = PlistValue::dictionary();
  object.set(layout::kKeysKey, std::move(keys));
  object.set(layout::kObjectsKey, std::move(refs));
  object.set(layout::kClass,
             PlistValue::uid(archiver.classUid(layout::kDictionaryClass, {layout::kDictionaryClass, "NSObject"})));
  archiver.objects_[uid] = std::move(object);
  return archiver.finish(uid);
}

std::optional<std::string> KeyedArchiver::archivedDataWithRootObject(const Codable& root) {
  KeyedArchiver archiver;
  const uint64_t uid = archiver.add(root);
  return archiver.finish(uid);
}

}  // namespace platform
