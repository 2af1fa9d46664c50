#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"

namespace platform {

// The app bundle: the read-only resources the app ships with (property lists, tables, pages, images, sounds,
// string tables), found by name and type. Any thread.
class Bundle {
 public:
  explicit Bundle(std::filesystem::path root);

  // The current Process's bundle (its resources folder).
  static Bundle& main();

  const std::filesystem::path& bundlePath() const { return root_; }

  // The file "name.type" (or just "name" when type is empty), in `directory` when given, looked for at the top
  // of the bundle and then in its localisation folders. None when there is no such file or the name would
  // leave the bundle.
  std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type,
                                                       std::string_view directory = {}) const;
  std::optional<std::string> contentsOfResource(std::string_view name, std::string_view type) const;
  std::optional<PlistValue> propertyListResource(std::string_view name, std::string_view type = "plist") const;

  // A bundle inside this one, such as "PullKit.bundle"; none when it does not exist.
  std::optional<Bundle> bundleNamed(std::string_view name) const;

  // Info.plist: an empty dictionary when it is missing or damaged.
  const PlistValue& infoDictionary() const;
  std::optional<std::string> infoString(std::string_view key) const;

  // The text of `key` in the string table `table` ("Localizable" when empty); `fallback` when the table or
  // key is missing, and the key itself when the fallback is empty too.
  std::string localizedString(std::string_view key, std::string_view fallback = {}, std::string_view table = {}) const;

 private:
  struct Cache {
    std::mutex mutex;
    std::optional<PlistValue> info;
    std::map<std::string, std::map<std::string, std::string>, std::less<>> tables;
  };
  const std::map<std::string, std::string>& stringTable(std::string_view table) const;

  std::filesystem::path root_;
  std::shared_ptr<Cache> cache_;
};

// Reads a string table: a property-list dictionary, or the text form of `"key" = "value";` lines with
// comments. None when the text is neither.
std::optional<std::map<std::string, std::string>> parseStringTable(std::string_view bytes);

}  // namespace platform
