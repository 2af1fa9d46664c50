#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"

namespace platform {

// The app's user defaults: a property-list dictionary in Library/Preferences, with registered defaults beneath
// it that are never written out. A plain set is written out later (by synchronize, within a few seconds on the
// main loop, or when the Process ends); synchronize writes at once. A missing file reads as empty; so does a
// damaged one, which is first moved aside to "<name>.damaged" (or "-2", ...) with a line on the console, and
// the next write starts a new file. Any thread.
class UserDefaults {
 public:
  // The current Process's defaults, in Library/Preferences/<bundle identifier>.plist.
  static UserDefaults& standard();

  explicit UserDefaults(std::filesystem::path file);
  ~UserDefaults();  // writes what is pending
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  std::optional<PlistValue> objectForKey(std::string_view key) const;
  // A None value removes the key.
  void setObject(PlistValue value, std::string_view key);
  void removeObjectForKey(std::string_view key);

  // Typed readers, lenient the way the app expects: numbers and the texts "YES"/"true"/"1" read as true,
  // numeric texts as numbers, numbers as their decimal text.
  bool boolForKey(std::string_view key) const;
  int64_t integerForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  std::optional<std::string> stringForKey(std::string_view key) const;
  std::optional<std::string> dataForKey(std::string_view key) const;

  void setBool(bool value, std::string_view key);
  void setInteger(int64_t value, std::string_view key);
  void setDouble(double value, std::string_view key);
  void setString(std::string value, std::string_view key);

  // Values used for keys that hold nothing; kept in memory only.
  void registerDefaults(const PlistValue& dictionary);

  // Writes pending changes now. False when the file could not be written.
  bool synchronize();

  // Every stored and registered value, stored ones winning.
  PlistValue dictionaryRepresentation() const;

  const std::filesystem::path& file() const { return file_; }

 private:
  void loadLocked() const;
  void changedLocked();
  bool writeLocked();

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  mutable bool loaded_ = false;
  mutable PlistValue values_ = PlistValue::dictionary();
  PlistValue registered_ = PlistValue::dictionary();
  bool dirty_ = false;
  bool flushScheduled_ = false;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);  // a scheduled write checks it is still wanted
};

}  // namespace platform
