/*
 * Looks up named settings in a fixed order: a value set by override, then an environment variable
 * built from the name, then the string values read from the bundle's Settings property list when
 * the object is made. find and override share mutex_.
 */
#include "platform/settings/Settings.h"

#include <cstdlib>

#include "platform/bundle/Bundle.h"
#include "platform/runtime/Process.h"

namespace platform {

Settings& Settings::shared() { return Process::current().singleton<Settings>(); }

Settings::Settings() {
  auto plist = Bundle::main().propertyListResource("Settings");
  if (!plist) return;
  for (const auto& entry : plist->entries()) {
    // Only string entries are kept; other property-list values are skipped.
    if (const std::string* text = entry.value.asString()) values_[entry.key] = *text;
  }
}

std::optional<std::string> Settings::find(std::string_view name) const {
  std::lock_guard lock(mutex_);
  if (auto it = overrides_.find(name); it != overrides_.end()) return it->second;
  // The variable is the fixed prefix followed by the name exactly as given.
  const std::string variable = "VELMO_" + std::string(name);
  if (const char* fromEnvironment = std::getenv(variable.c_str())) return std::string(fromEnvironment);
  if (auto it = values_.find(name); it != values_.end()) return it->second;
  return std::nullopt;
}

// A value set to empty text looks the same here as one set nowhere; find tells them apart.
std::string Settings::value(std::string_view name) const { return find(name).value_or(""); }

void Settings::override(std::string_view name, std::string value) {
  std::lock_guard lock(mutex_);
  overrides_[std::string(name)] = std::move(value);
}

}  // namespace platform
