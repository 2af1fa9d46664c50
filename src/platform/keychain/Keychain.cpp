/*
 * Keeps generic-password items in one property-list file, read in full and written in full on
 * every operation. Each public operation takes the mutex and then calls loadLocked, so every call
 * sees the file as it is at that moment rather than a cached copy. Changes are made to the loaded
 * list and written back whole by storeLocked. The password helpers are built from find, add,
 * update and remove, and each of those takes the lock on its own.
 */
#include "platform/keychain/Keychain.h"

#include <algorithm>
#include <cctype>

#include "platform/fs/FileManager.h"
#include "platform/plist/PropertyList.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/Process.h"

namespace platform {
namespace {

// The per-Process keychain lives in its home directory's Library/Keychains/keychain.plist, made
// once through Process::singleton.
struct StandardKeychain {
  StandardKeychain() : keychain(fs::homeDirectory() / "Library" / "Keychains" / "keychain.plist") {}
  Keychain keychain;
};

// std::equal over both ranges returns false on a length mismatch. Case is folded one byte at a
// time with std::tolower, cast to unsigned char so that bytes above 127 are valid arguments.
bool same(const std::string& a, const std::string& b, bool caseInsensitive) {
  if (!caseInsensitive) return a == b;
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// An unset query attribute matches anything, so an empty query matches every item.
bool matches(const KeychainItem& item, const KeychainQuery& q) {
  auto ok = [&](const std::optional<std::string>& wanted, const std::string& actual) {
    return !wanted || same(*wanted, actual, q.caseInsensitive);
  };
  // The tag is bytes and always compared exactly.
  return ok(q.service, item.service) && ok(q.account, item.account) && ok(q.label, item.label) &&
         ok(q.itemDescription, item.itemDescription) && (!q.generic || *q.generic == item.generic) &&
         ok(q.accessGroup, item.accessGroup);
}

// The fields of an item in the file; the data is kept as data, never as text.
constexpr const char* kTextFields[] = {"service", "account", "label", "description", "accessGroup"};

// Maps each name of kTextFields to its member. The const and non-const forms both come from this
// one template, so loading, storing and updating walk the same five fields.
template <class Item>
auto& textField(Item& item, std::string_view name) {
  if (name == "service") return item.service;
  if (name == "account") return item.account;
  if (name == "label") return item.label;
  if (name == "description") return item.itemDescription;
  return item.accessGroup;
}

}  // namespace

Keychain& Keychain::standard() { return Process::current().singleton<StandardKeychain>().keychain; }

Keychain::Keychain(std::filesystem::path file) : file_(std::move(file)) {}

// Answers: a missing file is an empty keychain; a file that can't be read, doesn't parse or isn't
// a top-level array is moved aside and also gives an empty list.
std::vector<KeychainItem> Keychain::loadLocked() const {
  std::vector<KeychainItem> items;
  // A link, a folder or a FIFO in the file's place is as damaged as bad bytes: never read through.
  auto bytes = fs::readOwnFile(file_);
  // No bytes and no entry at all means the keychain has never been written, which is not damage.
  if (!bytes && fs::entryKind(file_) == fs::EntryKind::None) return items;
  auto plist = bytes ? property_list::read(*bytes) : std::nullopt;
  if (!plist || !plist->isArray()) {
    // Kept aside rather than replaced by the next write: the items in it may still be worth recovering.
    const auto kept = fs::keepDamaged(file_);
    consoleLog("keychain %s was damaged; %s%s, starting empty", file_.filename().c_str(),
               kept ? "kept as " : "could not be moved aside", kept ? kept->filename().c_str() : "");
    return items;
  }
  // Entries that aren't dictionaries are skipped. Missing text keys become empty strings, and
  // generic and data are taken only when they are of the data type.
  for (const auto& entry : plist->items()) {
    if (!entry.isDictionary()) continue;
    KeychainItem item;
    for (const char* name : kTextFields) textField(item, name) = entry.stringForKey(name).value_or("");
    if (const PlistValue* generic = entry.find("generic"); generic && generic->asData())
      item.generic = *generic->asData();
    if (const PlistValue* data = entry.find("data"); data && data->asData()) item.data = *data->asData();
    items.push_back(std::move(item));
  }
  return items;
}

// All seven fields are written for every item, empty ones included. The call fails when the list
// can't be serialised or the file can't be written.
bool Keychain::storeLocked(const std::vector<KeychainItem>& items) {
  PlistValue list = PlistValue::array();
  for (const auto& item : items) {
    PlistValue entry = PlistValue::dictionary();
    for (const char* name : kTextFields) {
      entry.set(name, PlistValue(textField(item, name)));
    }
    entry.set("generic", PlistValue::data(item.generic));
    entry.set("data", PlistValue::data(item.data));
    list.append(std::move(entry));
  }
  auto bytes = property_list::write(list);
  return bytes && fs::writeFileAtomicallyIfChanged(file_, *bytes);
}

// Items are tried in file order, so the earliest matching one is returned.
std::optional<KeychainItem> Keychain::find(const KeychainQuery& query) const {
  std::lock_guard lock(mutex_);
  for (auto& item : loadLocked()) {
    if (matches(item, query)) return item;
  }
  return std::nullopt;
}

// The duplicate check compares service, account, access group and generic exactly, whatever
// caseInsensitive might be; label and description are not part of it.
KeychainStatus Keychain::add(const KeychainItem& item) {
  std::lock_guard lock(mutex_);
  auto items = loadLocked();
  for (const auto& existing : items) {
    if (existing.service == item.service && existing.account == item.account &&
        existing.accessGroup == item.accessGroup && existing.generic == item.generic) {
      return KeychainStatus::DuplicateItem;
    }
  }
  items.push_back(item);
  return storeLocked(items) ? KeychainStatus::Success : KeychainStatus::WriteFailed;
}

// Every matching item is changed, not just the first. Empty text fields and an empty generic in
// item leave the existing values alone, but data is always replaced, even by an empty string.
KeychainStatus Keychain::update(const KeychainQuery& query, const KeychainItem& item) {
  std::lock_guard lock(mutex_);
  auto items = loadLocked();
  bool found = false;
  for (auto& existing : items) {
    if (!matches(existing, query)) continue;
    found = true;
    for (const char* name : kTextFields) {
      const std::string& replacement = textField(item, name);
      if (!replacement.empty()) textField(existing, name) = replacement;
    }
    if (!item.generic.empty()) existing.generic = item.generic;
    // Data is taken as is, so an update with empty data leaves the item with an empty secret.
    existing.data = item.data;
  }
  // Nothing is written when no item matched.
  if (!found) return KeychainStatus::ItemNotFound;
  return storeLocked(items) ? KeychainStatus::Success : KeychainStatus::WriteFailed;
}

KeychainStatus Keychain::remove(const KeychainQuery& query) {
  std::lock_guard lock(mutex_);
  auto items = loadLocked();
  // std::erase_if gives the number removed, and that count decides ItemNotFound.
  const auto removed = std::erase_if(items, [&](const KeychainItem& i) { return matches(i, query); });
  if (removed == 0) return KeychainStatus::ItemNotFound;
  return storeLocked(items) ? KeychainStatus::Success : KeychainStatus::WriteFailed;
}

// The query is exact on service and account; any other attributes of the stored item don't matter.
// An item whose data is empty yields an empty string, not none.
std::optional<std::string> Keychain::passwordFor(const std::string& service, const std::string& account) const {
  KeychainQuery query;
  query.service = service;
  query.account = account;
  auto item = find(query);
  if (!item) return std::nullopt;
  return item->data;
}

KeychainStatus Keychain::setPassword(const std::string& password, const std::string& service,
                                     const std::string& account) {
  KeychainQuery query;
  query.service = service;
  query.account = account;
  // Removing a password that isn't there counts as success, so clearing is idempotent.
  if (password.empty()) {
    const auto status = remove(query);
    return status == KeychainStatus::ItemNotFound ? KeychainStatus::Success : status;
  }
  KeychainItem item;
  item.service = service;
  item.account = account;
  item.data = password;
  // update first, with label and the other attributes left empty so only data changes. Only when
  // nothing matched is a new item added, with an empty generic and access group.
  const auto status = update(query, item);
  return status == KeychainStatus::ItemNotFound ? add(item) : status;
}

}  // namespace platform
