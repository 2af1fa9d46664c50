#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plist/PlistValue.h"

namespace platform {

// Reads keyed archives written by KeyedArchiver (or in the same layout). A damaged archive reads as nothing:
// any broken reference, missing class or wrong kind anywhere, an object that refers to itself, nesting past
// archive_layout::kMaxDepth or more than its kMaxDecodedValues values made makes the whole read fail, so a record
// is never half filled. Each plain object is decoded once per read however often it is referred to. Any
// thread.
class KeyedUnarchiver {
 public:
  // The root as a plain value; none for a damaged archive or a root that is a Codable object.
  static std::optional<PlistValue> unarchiveObjectWithData(std::string_view data);

  // The root as a T (see Codable); none for a damaged archive or a root of another class.
  template <class T>
  static std::optional<T> unarchiveObjectOfClass(std::string_view data) {
    auto root = openRoot(data);
    if (!root || root->className() != T::kArchiveClassName) return std::nullopt;
    std::optional<T> object = T::initWithCoder(*root);
    if (root->failed()) return std::nullopt;
    return object;
  }

  // One entry of an archived dictionary: a plain value, or a coder for an object of the app's own classes.
  struct DictionaryEntry;
  // The entries of an archive whose root is a dictionary; none for a damaged archive or another root.
  static std::optional<std::vector<DictionaryEntry>> unarchiveDictionaryWithData(std::string_view data);

  // This coder's object as a T; none when it is of another class or its fields are damaged.
  template <class T>
  std::optional<T> decodeAs() const {
    if (className() != T::kArchiveClassName) return std::nullopt;
    std::optional<T> object = T::initWithCoder(*this);
    if (failed()) return std::nullopt;
    return object;
  }

  // For initWithCoder: each reads one field of the object being decoded. A missing key gives none, false, 0.
  bool containsValueForKey(std::string_view key) const;
  std::optional<PlistValue> decodeObjectForKey(std::string_view key) const;
  std::optional<std::string> decodeStringForKey(std::string_view key) const;
  bool decodeBoolForKey(std::string_view key) const;
  int64_t decodeIntegerForKey(std::string_view key) const;
  double decodeDoubleForKey(std::string_view key) const;
  template <class T>
  std::optional<T> decodeObjectOfClass(std::string_view key) const {
    auto child = childCoder(key);
    if (!child || child->className() != T::kArchiveClassName) return std::nullopt;
    std::optional<T> object = T::initWithCoder(*child);
    if (child->failed()) markFailed();
    return object;
  }

  // The class name of the object being decoded.
  const std::string& className() const { return className_; }
  bool failed() const;

 private:
  struct Archive;
  KeyedUnarchiver(std::shared_ptr<Archive> archive, const PlistValue* object, std::string className,
                  std::vector<uint64_t> path);
  static std::optional<KeyedUnarchiver> openRoot(std::string_view data);
  std::optional<KeyedUnarchiver> childCoder(std::string_view key) const;
  void markFailed() const;

  std::shared_ptr<Archive> archive_;
  const PlistValue* object_;
  std::string className_;
  std::vector<uint64_t> path_;  // the objects from the root down to this one
  int depth() const { return static_cast<int>(path_.size()) - 1; }
};

struct KeyedUnarchiver::DictionaryEntry {
  std::string key;
  std::optional<PlistValue> value;
  std::optional<KeyedUnarchiver> object;
};

}  // namespace platform
