/*
 * Wraps the platform's standard user defaults. Writes go to the store and are followed at once by
 * a synchronize; reads pass straight through. Objects that are not plain values are stored as
 * keyed-archive data and unarchived on read. The settings bundle's default values can be copied in
 * once, guarded by a test key. The functions keep no state of their own and reach the store only
 * through defaults().
 */
#include "Utils/UserDefaultsUtils.h"

#include "platform/bundle/Bundle.h"

namespace user_defaults_utils {
namespace {
platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
}  // namespace

void setBool(bool value, std::string_view key) {
  defaults().setBool(value, key);
  defaults().synchronize();
}

bool boolForKey(std::string_view key) { return defaults().boolForKey(key); }

void setObject(const std::optional<platform::PlistValue>& value, std::string_view key) {
  defaults().setObject(value.value_or(platform::PlistValue()), key);
  defaults().synchronize();
}

std::optional<platform::PlistValue> objectForKey(std::string_view key) { return defaults().objectForKey(key); }

void setString(const std::optional<std::string>& text, std::string_view key) {
  // An absent text becomes none, so setString with no text clears the key, just as setObject does.
  setObject(text ? std::optional<platform::PlistValue>(platform::PlistValue(*text)) : std::nullopt, key);
}

std::optional<std::string> stringForKey(std::string_view key) {
  auto value = defaults().objectForKey(key);
  // A stored value that is not text gives none, the same result as a missing key.
  if (value && value->asString()) return *value->asString();
  return std::nullopt;
}

void setInt(int32_t value, std::string_view key) {
  defaults().setInteger(value, key);
  defaults().synchronize();
}

int32_t intForKey(std::string_view key) { return static_cast<int32_t>(defaults().integerForKey(key)); }

void setUserObject(const platform::PlistValue& object, std::string_view key) {
  auto data = platform::KeyedArchiver::archivedDataWithRootObject(object);
  // When archiving fails the data is none, and setObject then clears the key instead of leaving an
  // older value in place.
  setObject(data ? std::optional<platform::PlistValue>(platform::PlistValue::data(*data)) : std::nullopt, key);
}

void setUserObject(const platform::Codable& object, std::string_view key) {
  auto data = platform::KeyedArchiver::archivedDataWithRootObject(object);
  setObject(data ? std::optional<platform::PlistValue>(platform::PlistValue::data(*data)) : std::nullopt, key);
}

std::optional<platform::PlistValue> objectUserForKey(std::string_view key) {
  auto data = defaults().dataForKey(key);
  if (!data) return std::nullopt;
  return platform::KeyedUnarchiver::unarchiveObjectWithData(*data);
}

void removeObjectForKey(std::string_view key) {
  defaults().removeObjectForKey(key);
  defaults().synchronize();
}

void registerDefaultValueWithTestKey(std::string_view testKey) {
  // Any value under the test key, even false or zero, counts as already registered, so nothing is
  // copied again.
  if (defaults().objectForKey(testKey)) return;
  auto settingsBundle = platform::Bundle::main().bundleNamed("Settings.bundle");
  if (!settingsBundle) return;
  auto root = settingsBundle->propertyListResource("Root");
  if (!root) return;
  const platform::PlistValue* specifiers = root->find("PreferenceSpecifiers");
  if (!specifiers) return;
  // Specifiers lacking a Key or a DefaultValue are skipped. Each default is written whether or not
  // its key already holds a value, and a later specifier with the same key overwrites an earlier
  // one.
  for (const auto& specifier : specifiers->items()) {
    auto key = specifier.stringForKey("Key");
    const platform::PlistValue* value = specifier.find("DefaultValue");
    if (key && value) defaults().setObject(*value, *key);
  }
  // One synchronize covers all the keys written in the loop.
  defaults().synchronize();
}

}  // namespace user_defaults_utils
