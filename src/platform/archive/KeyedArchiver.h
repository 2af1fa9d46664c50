#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plist/PlistValue.h"

namespace platform {

class KeyedArchiver;

// An object that writes itself into a keyed archive, field by field under its own keys. A class that can also
// be read back provides `static std::optional<T> initWithCoder(const KeyedUnarchiver&)` and
// `static constexpr std::string_view kArchiveClassName`.
class Codable {
 public:
  virtual ~Codable() = default;
  virtual std::string archiveClassName() const = 0;
  virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

// One entry of an archived dictionary whose values mix plain values and Codable objects.
struct ArchivedEntry {
  std::string key;
  PlistValue value;                 // used when `object` is null
  const Codable* object = nullptr;  // not owned
};

// Writes keyed archives: binary property lists in the keyed-archiver layout ("$archiver", "$version", "$top",
// "$objects"), holding plain values (text, numbers, data, dates, lists and dictionaries of them) and Codable
// objects. One archiver writes one archive. Any thread.
class KeyedArchiver {
 public:
  // The archive of `root`; none when it cannot be written (a None value, nesting too deep).
  static std::optional<std::string> archivedDataWithRootObject(const PlistValue& root);
  static std::optional<std::string> archivedDataWithRootObject(const Codable& root);
  // A dictionary at the root whose values may be Codable objects.
  static std::optional<std::string> archivedDataWithRootDictionary(const std::vector<ArchivedEntry>& entries);

  // For encodeWithCoder: each writes one field of the object being encoded.
  void encodeObject(const PlistValue& value, std::string_view key);
  void encodeObject(const Codable& object, std::string_view key);
  void encodeString(const std::optional<std::string>& text, std::string_view key);  // none writes nothing
  void encodeBool(bool value, std::string_view key);
  void encodeInteger(int64_t value, std::string_view key);
  void encodeDouble(double value, std::string_view key);

 private:
  KeyedArchiver();
  uint64_t add(const PlistValue& value, int depth);
  uint64_t add(const Codable& object);
  uint64_t classUid(const std::string& name, const std::vector<std::string>& chain);
  std::optional<std::string> finish(uint64_t root);

  std::vector<PlistValue> objects_;
  std::map<std::string, uint64_t> classes_;
  std::vector<PlistValue> building_;  // the objects whose fields are being written, innermost last
  bool failed_ = false;
};

}  // namespace platform
