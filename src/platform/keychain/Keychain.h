#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One generic-password item. Every attribute may be empty; `data` is the secret itself.
struct KeychainItem {
  std::string service;
  std::string account;
  std::string label;
  std::string itemDescription;
  std::string generic;  // the application's own tag, bytes
  std::string accessGroup;
  std::string data;
  bool operator==(const KeychainItem&) const = default;
};

// Which items an operation concerns: every attribute that is set must equal the item's. Matching is exact,
// or case-insensitive for text attributes when asked.
struct KeychainQuery {
  std::optional<std::string> service;
  std::optional<std::string> account;
  std::optional<std::string> label;
  std::optional<std::string> itemDescription;
  std::optional<std::string> generic;
  std::optional<std::string> accessGroup;
  bool caseInsensitive = false;
};

enum class KeychainStatus { Success, ItemNotFound, DuplicateItem, WriteFailed };

// The app's keychain: the one place secrets are kept. A file under the container (Library/Keychains) that only
// the owner may read or write, replaced atomically on every change. A damaged file reads as an empty keychain
// and is moved aside to "<name>.damaged" (with a console line) before anything replaces it. Nothing here logs
// an item's data. Any thread.
class Keychain {
 public:
  // The current Process's keychain.
  static Keychain& standard();
  explicit Keychain(std::filesystem::path file);

  // The first matching item, or none.
  std::optional<KeychainItem> find(const KeychainQuery& query) const;
  // DuplicateItem when an item with the same service, account and access group exists.
  KeychainStatus add(const KeychainItem& item);
  // Replaces the attributes and data of every matching item with `item`'s non-empty ones and its data.
  KeychainStatus update(const KeychainQuery& query, const KeychainItem& item);
  // Removes every matching item.
  KeychainStatus remove(const KeychainQuery& query);

  // The data of the item of that service and account, and setting it (adding or updating); empty data removes.
  std::optional<std::string> passwordFor(const std::string& service, const std::string& account) const;
  KeychainStatus setPassword(const std::string& password, const std::string& service, const std::string& account);

  const std::filesystem::path& file() const { return file_; }

 private:
  std::vector<KeychainItem> loadLocked() const;
  bool storeLocked(const std::vector<KeychainItem>& items);

  std::filesystem::path file_;
  mutable std::mutex mutex_;
};

}  // namespace platform
