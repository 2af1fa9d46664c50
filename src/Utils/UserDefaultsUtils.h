// The app's shorthand for its user defaults: every setter writes to the standard defaults and synchronises at
// once, so a value survives even an abrupt end of the app.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/plist/PlistValue.h"

namespace user_defaults_utils {

void setBool(bool value, std::string_view key);
bool boolForKey(std::string_view key);  // false when absent

// None (or a None value) removes the key.
void setObject(const std::optional<platform::PlistValue>& value, std::string_view key);
std::optional<platform::PlistValue> objectForKey(std::string_view key);

void setString(const std::optional<std::string>& text, std::string_view key);
std::optional<std::string> stringForKey(std::string_view key);  // none when absent or not text

void setInt(int32_t value, std::string_view key);
int32_t intForKey(std::string_view key);  // 0 when absent

// Stores the keyed archive of the object.
void setUserObject(const platform::PlistValue& object, std::string_view key);
void setUserObject(const platform::Codable& object, std::string_view key);
// The object unarchived from the stored data; none when the key is absent or the data is not an archive.
std::optional<platform::PlistValue> objectUserForKey(std::string_view key);
template <class T>
std::optional<T> objectUserForKey(std::string_view key) {
  auto data = platform::UserDefaults::standard().dataForKey(key);
  if (!data) return std::nullopt;
  return platform::KeyedUnarchiver::unarchiveObjectOfClass<T>(*data);
}

void removeObjectForKey(std::string_view key);

// When the test key has no value, copies the defaults of the settings bundle ("Root.plist" in
// "Settings.bundle", its "PreferenceSpecifiers") into the user defaults.
void registerDefaultValueWithTestKey(std::string_view testKey);

}  // namespace user_defaults_utils
