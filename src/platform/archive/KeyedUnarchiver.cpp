/*
 * Turns keyed archives into values: a property list whose object table is reached through UID
 * references from a top dictionary. One Archive per read owns the parsed list and carries the
 * damage flag, the running value count and the cache of plain values made so far. Every coder made
 * from that read shares it. Plain classes become PlistValue trees through value, sharedValue and
 * classValue. Objects of other classes get a KeyedUnarchiver that reads fields on demand, and
 * childCoder extends its path_ one reference at a time for the depth and cycle checks. openArchive
 * must run before any decoding, because it sets objects and sizes visits.
 */
#include "platform/archive/KeyedUnarchiver.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/archive/ArchiveLayout.h"
#include "platform/plist/PropertyList.h"

namespace platform {

namespace layout = archive_layout;

// The state of one read. Coders hold it through a shared_ptr, so a flag set by any of them voids
// the whole read.
struct KeyedUnarchiver::Archive {
  PlistValue plist;
  // Points into plist's object array. It is null until openArchive sets it, and it stays valid
  // only while plist is left unchanged.
  const std::vector<PlistValue>* objects = nullptr;
  // Once set it stays set, and each entry point then reports no result.
  bool failed = false;

  // A UID names one object: its plain value is made once and copied for every later reference. An object met
  // again while it is still being made refers to itself through its children.
  enum class Visit : uint8_t { NotYet, Making, Made };
  // size is the node count of value, so a cached copy is charged as much as a fresh one. An array
  // of two strings has size 3.
  struct Made {
    PlistValue value;
    size_t size = 0;  // values in the tree
  };
  // Indexed by UID and sized to the object table by prepare.
  std::vector<Visit> visits;
  // Holds an entry only for UIDs whose visit is Made.
  std::unordered_map<uint64_t, Made> made;
  // A running total over the whole read, including repeated copies of cached values.
  size_t decodedValues = 0;

  // Must follow the setting of objects, because sharedValue indexes visits by UID.
  void prepare() { visits.assign(objects->size(), Visit::NotYet); }

  // Counts values about to be made; false (and the archive marked damaged) past the bound.
  bool charge(size_t count) {
    // The total keeps growing after it passes the bound, so every later charge fails as well.
    decodedValues += count;
    if (decodedValues <= layout::kMaxDecodedValues) return true;
    failed = true;
    return false;
  }

  // A reference must be a UID inside the object table. With five objects, UID 4 passes and UID 5
  // marks the archive damaged, as does a missing or non-UID reference.
  std::optional<uint64_t> uidOf(const PlistValue* ref) {
    const auto uid = ref ? ref->asUid() : std::nullopt;
    if (!uid || *uid >= objects->size()) {
      failed = true;
      return std::nullopt;
    }
    return uid;
  }

  // Like uidOf, but yields the table entry itself.
  const PlistValue* object(const PlistValue* ref) {
    const auto uid = uidOf(ref);
    return uid ? &(*objects)[*uid] : nullptr;
  }

  // The null object is only the table's first entry holding the kNull string. The same string
  // anywhere else is an ordinary string.
  bool isNull(const PlistValue& object) const {
    return &object == &objects->front() && object.asString() && *object.asString() == layout::kNull;
  }

  // The class name of an object, or none (and the archive marked damaged).
  std::optional<std::string> className(const PlistValue& object) {
    // The object's kClass field references a class description, whose kClassName string is the
    // name. A bad reference is marked by uidOf, and a missing name is marked below.
    const PlistValue* description = this->object(object.find(layout::kClass));
    if (!description) return std::nullopt;
    auto name = description->stringForKey(layout::kClassName);
    if (!name) failed = true;
    return name;
  }

  // A plain value; none for the null object and for anything that is not a plain value (then the archive is
  // marked damaged).
  std::optional<PlistValue> value(const PlistValue* ref, int depth) {
    // depth grows by one per nesting level, so this bounds recursion through nested collections.
    if (depth > layout::kMaxDepth) return fail();
    const auto uid = uidOf(ref);
    if (!uid) return std::nullopt;
    const PlistValue& object = (*objects)[*uid];
    // Null is not damage: nothing is returned and failed stays clear, leaving the caller to
    // decide.
    if (isNull(object)) return std::nullopt;
    switch (object.type()) {
      case PlistValue::Type::String:
      case PlistValue::Type::Integer:
      case PlistValue::Type::Real:
      case PlistValue::Type::Boolean:
      case PlistValue::Type::Data:
        // Scalars in the table are charged once each and copied out.
        if (!charge(1)) return std::nullopt;
        return object;
      case PlistValue::Type::Dictionary:
        // A dictionary in the object table is an archived object, so its class decides what it
        // becomes.
        return sharedValue(*uid, object, depth);
      default:
        // Any other table entry, such as an array or a UID, is not a valid archived object.
        return fail();
    }
  }

  std::optional<PlistValue> sharedValue(uint64_t uid, const PlistValue& object, int depth) {
    // Reached again while it is still being made, which means a cycle.
    if (visits[uid] == Visit::Making) return fail();
    // A cached value is charged its full size again, so repeated references cannot dodge the
    // bound. An array of three strings costs 3 for its strings plus 1 + 4 when first made, then 4
    // for each later reference.
    if (visits[uid] == Visit::Made) {
      const Made& earlier = made.at(uid);
      if (!charge(earlier.size)) return std::nullopt;
      return earlier.value;
    }
    visits[uid] = Visit::Making;
    auto result = classValue(object, depth);
    // Every failing path below has already set failed. The visit is left at Making, which does not
    // matter because the read is over.
    if (!result) return std::nullopt;
    // Counted after the children, because the tree only exists once classValue returns.
    const size_t size = countValues(*result);
    // This value itself, and the copy kept for later references.
    if (!charge(1 + size)) return std::nullopt;
    // Marked Made only after success, so a failed value is never cached.
    visits[uid] = Visit::Made;
    made[uid] = Made{*result, size};
    return result;
  }

  // Values in a tree no deeper than kMaxDepth.
  static size_t countValues(const PlistValue& value) {
    // Counts every node, containers included. A dictionary holding one array of two numbers gives
    // 4.
    size_t count = 1;
    for (const auto& item : value.items()) count += countValues(item);
    for (const auto& entry : value.entries()) count += countValues(entry.value);
    return count;
  }

  // These are the names classValue converts. unarchiveDictionaryWithData uses the list to choose
  // between a plain value and a coder.
  static bool isPlainClass(const std::string& name) {
    for (const char* plain :
         {"NSArray", "NSMutableArray", "NSSet", "NSMutableSet", "NSDictionary", "NSMutableDictionary", "NSDate",
          "NSString", "NSMutableString", "NSData", "NSMutableData"}) {
      if (name == plain) return true;
    }
    return false;
  }

  // Chooses the conversion by class name. Any missing field or wrong kind fails the read rather
  // than yielding a partial value.
  std::optional<PlistValue> classValue(const PlistValue& object, int depth) {
    const auto name = className(object);
    if (!name) return std::nullopt;
    // Arrays and sets both become a PlistValue array in archive order, so a set's kind is not
    // kept.
    if (*name == "NSArray" || *name == "NSMutableArray" || *name == "NSSet" || *name == "NSMutableSet") {
      const PlistValue* refs = object.find(layout::kObjectsKey);
      if (!refs || !refs->isArray()) return fail();
      PlistValue list = PlistValue::array();
      for (const auto& ref : refs->items()) {
        auto item = value(&ref, depth + 1);
        if (!item) return fail();  // a list never holds the null object
        list.append(std::move(*item));
      }
      return list;
    }
    if (*name == "NSDictionary" || *name == "NSMutableDictionary") {
      const PlistValue* keys = object.find(layout::kKeysKey);
      const PlistValue* refs = object.find(layout::kObjectsKey);
      // Keys and objects are parallel arrays and must have equal length.
      if (!keys || !refs || !keys->isArray() || !refs->isArray() || keys->items().size() != refs->items().size()) {
        return fail();
      }
      PlistValue dict = PlistValue::dictionary();
      for (size_t i = 0; i < keys->items().size(); ++i) {
        auto key = value(&keys->items()[i], depth + 1);
        auto item = value(&refs->items()[i], depth + 1);
        // Each key must decode to a string. A null key or value fails the read.
        if (!key || !key->asString() || !item) return fail();
        dict.set(*key->asString(), std::move(*item));
      }
      return dict;
    }
    // An NSDate stores kTimeKey as real seconds relative to kReferenceEpoch.
    if (*name == "NSDate") {
      const PlistValue* time = object.find(layout::kTimeKey);
      const auto seconds = time ? time->asReal() : std::nullopt;
      // Beyond a few thousand years a time is damage, and would overflow the clock's range.
      if (!seconds || !(std::fabs(*seconds) < 1e11)) return fail();
      // Dates are kept to the microsecond; the double they travel in is a little off at that scale.
      const auto since = std::chrono::round<std::chrono::microseconds>(std::chrono::duration<double>(*seconds));
      // An offset of 1.5 becomes 1,500,000 microseconds after the reference epoch.
      return PlistValue::date(WallTime{} + layout::kReferenceEpoch + since);
    }
    if (*name == "NSString" || *name == "NSMutableString") {
      auto text = object.stringForKey("NS.string");
      if (!text) return fail();
      return PlistValue(*text);
    }
    if (*name == "NSData" || *name == "NSMutableData") {
      const PlistValue* bytes = object.find("NS.data");
      if (!bytes || !bytes->asData()) return fail();
      // The data value is returned as stored.
      return *bytes;
    }
    return fail();  // an object of the app's own classes is not a plain value
  }

  // Returns nullopt so that callers can write `return fail();`.
  std::optional<PlistValue> fail() {
    failed = true;
    return std::nullopt;
  }
};

// path holds the UIDs from the root down to object, and depth() is its size minus one.
KeyedUnarchiver::KeyedUnarchiver(std::shared_ptr<Archive> archive, const PlistValue* object, std::string className,
                                 std::vector<uint64_t> path)
    : archive_(std::move(archive)), object_(object), className_(std::move(className)), path_(std::move(path)) {}

namespace {

// The archive's root reference, once the layout has been checked; null when it is not a keyed archive's.
template <class ArchiveT>
const PlistValue* openArchive(ArchiveT& archive, std::string_view data) {
  // Returns the root reference without resolving it. Callers check it with uidOf.
  auto plist = property_list::read(data);
  if (!plist || !plist->isDictionary()) return nullptr;
  archive.plist = std::move(*plist);
  const PlistValue* objects = archive.plist.find(layout::kObjects);
  const PlistValue* top = archive.plist.find(layout::kTop);
  // The object table must be non-empty, because isNull reads its first entry.
  if (!objects || !objects->isArray() || objects->items().empty() || !top || !top->isDictionary()) return nullptr;
  archive.objects = &objects->items();
  // Runs only once objects points into the stored plist.
  archive.prepare();
  // A missing kRoot gives null, which callers treat as not a keyed archive.
  return top->find(layout::kRoot);
}

}  // namespace

// The root must be an archived object (a dictionary) with a class name. Its path starts with its
// own UID, so the root coder has depth 0.
std::optional<KeyedUnarchiver> KeyedUnarchiver::openRoot(std::string_view data) {
  auto archive = std::make_shared<Archive>();
  const PlistValue* rootRef = openArchive(*archive, data);
  if (!rootRef) return std::nullopt;
  const auto rootUid = archive->uidOf(rootRef);
  if (!rootUid) return std::nullopt;
  const PlistValue* root = &(*archive->objects)[*rootUid];
  // The root coder is charged one value, like each coder made by childCoder.
  if (!root->isDictionary() || !archive->charge(1)) return std::nullopt;
  auto name = archive->className(*root);
  if (!name) return std::nullopt;
  return KeyedUnarchiver(archive, root, *name, {*rootUid});
}

// The Archive lives on the stack, because no coder outlives this call.
std::optional<PlistValue> KeyedUnarchiver::unarchiveObjectWithData(std::string_view data) {
  Archive archive;
  const PlistValue* rootRef = openArchive(archive, data);
  if (!rootRef) return std::nullopt;
  auto value = archive.value(rootRef, 0);
  // The flag is checked as well as the result, so any damage noted along the way voids the read.
  if (archive.failed) return std::nullopt;
  return value;
}

// Each entry of a root dictionary becomes either a plain value or a coder, so a dictionary holding
// the app's own objects can still be read.
std::optional<std::vector<KeyedUnarchiver::DictionaryEntry>> KeyedUnarchiver::unarchiveDictionaryWithData(
    std::string_view data) {
  auto archive = std::make_shared<Archive>();
  const PlistValue* rootRef = openArchive(*archive, data);
  if (!rootRef) return std::nullopt;
  const auto rootUid = archive->uidOf(rootRef);
  if (!rootUid) return std::nullopt;
  const PlistValue* root = &(*archive->objects)[*rootUid];
  if (!root->isDictionary()) return std::nullopt;
  const auto name = archive->className(*root);
  if (!name || (*name != "NSDictionary" && *name != "NSMutableDictionary")) return std::nullopt;
  const PlistValue* keys = root->find(layout::kKeysKey);
  const PlistValue* refs = root->find(layout::kObjectsKey);
  if (!keys || !refs || !keys->isArray() || !refs->isArray() || keys->items().size() != refs->items().size()) {
    return std::nullopt;
  }
  std::vector<DictionaryEntry> entries;
  for (size_t i = 0; i < keys->items().size(); ++i) {
    // Keys and values are decoded at depth 1, as children of the root.
    auto key = archive->value(&keys->items()[i], 1);
    const auto objectUid = archive->uidOf(&refs->items()[i]);
    if (!key || !key->asString() || !objectUid) return std::nullopt;
    const PlistValue* object = &(*archive->objects)[*objectUid];
    // Here a null value fails the whole read, whereas decodeObjectForKey treats it as absent.
    if (archive->isNull(*object)) return std::nullopt;
    DictionaryEntry entry;
    entry.key = *key->asString();
    // Only a dictionary-shaped entry of a non-plain class gets a coder. Plain ones fall through to
    // value.
    if (object->isDictionary()) {
      auto objectClass = archive->className(*object);
      if (!objectClass) return std::nullopt;
      if (!Archive::isPlainClass(*objectClass)) {
        // An entry referring back to the root would be a cycle. The path {root, object} gives the
        // coder depth 1.
        if (*objectUid == *rootUid || !archive->charge(1)) return std::nullopt;
        entry.object = KeyedUnarchiver(archive, object, *objectClass, {*rootUid, *objectUid});
        entries.push_back(std::move(entry));
        continue;
      }
    }
    // Plain entries share the cache and count with every other value of this read.
    entry.value = archive->value(&refs->items()[i], 1);
    if (!entry.value) return std::nullopt;
    entries.push_back(std::move(entry));
  }
  // Catches damage met while decoding keys and plain values. Coders made here can still set the
  // flag later.
  if (archive->failed) return std::nullopt;
  return entries;
}

// Only checks that the key is present; a reference to the null object counts as present.
bool KeyedUnarchiver::containsValueForKey(std::string_view key) const { return object_->find(key) != nullptr; }

std::optional<PlistValue> KeyedUnarchiver::decodeObjectForKey(std::string_view key) const {
  const PlistValue* ref = object_->find(key);
  if (!ref) return std::nullopt;
  // The field holds a reference, decoded one level below this coder. The null object gives none
  // without damage, and an object of the app's classes fails the read.
  return archive_->value(ref, depth() + 1);
}

std::optional<std::string> KeyedUnarchiver::decodeStringForKey(std::string_view key) const {
  auto value = decodeObjectForKey(key);
  if (!value) return std::nullopt;
  if (!value->asString()) {
    markFailed();  // a field of the wrong kind is damage, not an empty field
    return std::nullopt;
  }
  return *value->asString();
}

// Reads the field directly rather than through a reference. A boolean is taken as it is, an
// integer is true when non-zero (2 gives true), and any other kind marks damage and gives false.
bool KeyedUnarchiver::decodeBoolForKey(std::string_view key) const {
  const PlistValue* v = object_->find(key);
  if (!v) return false;
  if (auto b = v->asBool()) return *b;
  if (auto i = v->asInteger()) return *i != 0;
  markFailed();
  return false;
}

// Only an integer is accepted; any other kind marks damage and gives 0.
int64_t KeyedUnarchiver::decodeIntegerForKey(std::string_view key) const {
  const PlistValue* v = object_->find(key);
  if (!v) return 0;
  if (auto i = v->asInteger()) return *i;
  markFailed();
  return 0;
}

// Only a value asReal accepts is returned; otherwise damage is marked and 0 returned.
double KeyedUnarchiver::decodeDoubleForKey(std::string_view key) const {
  const PlistValue* v = object_->find(key);
  if (!v) return 0;
  if (auto d = v->asReal()) return *d;
  markFailed();
  return 0;
}

// Opens a coder for the object a field references. The null object gives none without damage,
// while a wrong kind, a cycle or excess depth marks the read damaged.
std::optional<KeyedUnarchiver> KeyedUnarchiver::childCoder(std::string_view key) const {
  const PlistValue* ref = object_->find(key);
  if (!ref) return std::nullopt;
  // Checked before the reference is resolved. A coder already at kMaxDepth cannot open a child.
  if (depth() + 1 > layout::kMaxDepth) {
    markFailed();
    return std::nullopt;
  }
  const auto uid = archive_->uidOf(ref);
  if (!uid) return std::nullopt;
  const PlistValue* child = &(*archive_->objects)[*uid];
  if (archive_->isNull(*child)) return std::nullopt;
  // An object among its own parents refers to itself through its children.
  if (!child->isDictionary() || std::find(path_.begin(), path_.end(), *uid) != path_.end()) {
    markFailed();
    return std::nullopt;
  }
  // Objects of the app's classes are made afresh for each reference; the count bounds how often.
  if (!archive_->charge(1)) return std::nullopt;
  auto name = archive_->className(*child);
  if (!name) return std::nullopt;
  // Each child gets its own copy of the path, so two siblings referring to the same object are not
  // a cycle; only an ancestor is.
  std::vector<uint64_t> path = path_;
  path.push_back(*uid);
  return KeyedUnarchiver(archive_, child, *name, std::move(path));
}

// Shared by every coder of one read, so damage found in a child also fails its parents.
bool KeyedUnarchiver::failed() const { return archive_->failed; }
void KeyedUnarchiver::markFailed() const { archive_->failed = true; }

}  // namespace platform
