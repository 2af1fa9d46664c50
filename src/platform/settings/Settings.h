#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The hosts, service keys and signing secrets of the app. They live in the bundle's "Settings.plist" and each
// can be overridden by the environment variable VELMO_<NAME> (so the program can point at a local server);
// nothing of the kind is written in code. Values are secrets: never log them. Any thread.
class Settings {
 public:
  // The current Process's settings.
  static Settings& shared();

  // The value of `name`; the empty text when it is set nowhere.
  std::string value(std::string_view name) const;
  std::optional<std::string> find(std::string_view name) const;

  // For tests and the program: replaces a value for the rest of the Process.
  void override(std::string_view name, std::string value);

 private:
  friend class Process;
  Settings();

  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> values_;
  std::map<std::string, std::string, std::less<>> overrides_;
};

}  // namespace platform
