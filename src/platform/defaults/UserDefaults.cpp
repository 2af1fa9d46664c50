/*
 * Keeps the defaults dictionary in memory, filled from its property-list file the first time a
 * locked method needs it; registerDefaults does not load it. Reads look in the stored values first
 * and then in the registered ones. Every change marks the store dirty and, when a Process is
 * current, schedules a single delayed write on the main queue. synchronize and the destructor
 * write at once. All state is guarded by mutex_, and every *Locked helper expects it held.
 */
#include "platform/defaults/UserDefaults.h"

#include <chrono>

#include "platform/bundle/Bundle.h"
#include "platform/fs/FileManager.h"
#include "platform/plist/PropertyList.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/Process.h"
#include "platform/text/NumberText.h"

namespace platform {
namespace {

// Changes made within this window are coalesced into one write.
constexpr auto kWriteDelay = std::chrono::seconds(5);
constexpr const char* kDefaultBundleIdentifier = "com.velmo.client";

// Lets the Process singleton build the standard instance with its file path, which UserDefaults
// needs at construction.
struct StandardDefaults {
  StandardDefaults()
      : defaults(fs::preferencesDirectory() /
                 (Bundle::main().infoString("CFBundleIdentifier").value_or(kDefaultBundleIdentifier) + ".plist")) {}
  UserDefaults defaults;
};

// Any text whose number_text::intValue is non-zero also counts as true.
bool textIsTrue(const std::string& text) {
  return text == "YES" || text == "yes" || text == "true" || text == "TRUE" || number_text::intValue(text) != 0;
}

}  // namespace

UserDefaults& UserDefaults::standard() { return Process::current().singleton<StandardDefaults>().defaults; }

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {}

// Writes what is pending. A write already scheduled finds lifetime_ gone and does nothing.
UserDefaults::~UserDefaults() {
  std::lock_guard lock(mutex_);
  if (dirty_) writeLocked();
}

void UserDefaults::loadLocked() const {
  if (loaded_) return;
  // loaded_ is set before reading, so a failed or damaged load is not retried and the store stays
  // empty.
  loaded_ = true;
  // A link, a folder or a FIFO in the file's place is as damaged as bad bytes: never read through.
  auto bytes = fs::readOwnFile(file_);
  // Nothing at the path means a fresh start, not damage, so nothing is moved aside or logged.
  if (!bytes && fs::entryKind(file_) == fs::EntryKind::None) return;
  auto stored = bytes ? property_list::read(*bytes) : std::nullopt;
  if (stored && stored->isDictionary()) {
    values_ = std::move(*stored);
    return;
  }
  // The next write would replace a damaged file: it is kept aside first, so nothing is lost without a trace.
  const auto kept = fs::keepDamaged(file_);
  consoleLog("user defaults %s were damaged; %s%s, starting empty", file_.filename().c_str(),
             kept ? "kept as " : "could not be moved aside", kept ? kept->filename().c_str() : "");
}

std::optional<PlistValue> UserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  loadLocked();
  if (const PlistValue* v = values_.find(key)) return *v;
  if (const PlistValue* v = registered_.find(key)) return *v;
  return std::nullopt;
}

// Only the first change after a flush schedules the write, and later changes ride on it. Without a
// current Process nothing is scheduled, and the change waits for synchronize or the destructor.
void UserDefaults::changedLocked() {
  dirty_ = true;
  if (flushScheduled_ || !Process::currentOrNull()) return;
  flushScheduled_ = true;
  // The weak_ptr to lifetime_ expires when this object is destroyed, so a late block never touches
  // freed state.
  dispatch::main().asyncAfter(kWriteDelay, [this, alive = std::weak_ptr<int>(lifetime_)] {
    if (alive.expired()) return;
    std::lock_guard lock(mutex_);
    flushScheduled_ = false;
    // dirty_ is checked again because synchronize may have written in the meantime.
    if (dirty_) writeLocked();
  });
}

void UserDefaults::setObject(PlistValue value, std::string_view key) {
  std::lock_guard lock(mutex_);
  loadLocked();
  if (value.isNone()) {
    values_.erase(key);
  } else {
    values_.set(key, std::move(value));
  }
  changedLocked();
}

void UserDefaults::removeObjectForKey(std::string_view key) { setObject(PlistValue(), key); }

bool UserDefaults::boolForKey(std::string_view key) const {
  auto v = objectForKey(key);
  if (!v) return false;
  // Integer is tried before Real, so 0.5 reads as true, and only an exact zero reads as false.
  if (auto i = v->asInteger()) return *i != 0;
  if (auto d = v->asReal()) return *d != 0;
  if (const std::string* s = v->asString()) return textIsTrue(*s);
  return false;
}

int64_t UserDefaults::integerForKey(std::string_view key) const {
  auto v = objectForKey(key);
  if (!v) return 0;
  if (auto i = v->asInteger()) return *i;
  if (const std::string* s = v->asString()) return number_text::longLongValue(*s);
  return 0;
}

double UserDefaults::doubleForKey(std::string_view key) const {
  auto v = objectForKey(key);
  if (!v) return 0;
  if (auto d = v->asReal()) return *d;
  // A text that does not parse as a number reads as 0.
  if (const std::string* s = v->asString()) return number_text::parseDouble(*s).value_or(0);
  return 0;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  auto v = objectForKey(key);
  if (!v) return std::nullopt;
  if (const std::string* s = v->asString()) return *s;
  // Only strings and the three scalar kinds have a text form; data, arrays and dictionaries give
  // none.
  if (v->type() == PlistValue::Type::Integer) return std::to_string(*v->asInteger());
  if (v->type() == PlistValue::Type::Real) return number_text::decimalText(*v->asReal());
  if (v->type() == PlistValue::Type::Boolean) return *v->asBool() ? "1" : "0";
  return std::nullopt;
}

std::optional<std::string> UserDefaults::dataForKey(std::string_view key) const {
  auto v = objectForKey(key);
  if (v && v->asData()) return *v->asData();
  return std::nullopt;
}

void UserDefaults::setBool(bool value, std::string_view key) { setObject(PlistValue::boolean(value), key); }
void UserDefaults::setInteger(int64_t value, std::string_view key) { setObject(PlistValue::integer(value), key); }
void UserDefaults::setDouble(double value, std::string_view key) { setObject(PlistValue::real(value), key); }
void UserDefaults::setString(std::string value, std::string_view key) { setObject(PlistValue(std::move(value)), key); }

void UserDefaults::registerDefaults(const PlistValue& dictionary) {
  std::lock_guard lock(mutex_);
  // A key registered again is overwritten. This neither loads the file nor marks the store dirty,
  // so registered values are never written.
  for (const auto& entry : dictionary.entries()) registered_.set(entry.key, entry.value);
}

bool UserDefaults::writeLocked() {
  auto bytes = property_list::write(values_, property_list::Format::Binary);
  // On failure dirty_ stays set, so a later synchronize or the destructor tries again.
  if (!bytes || !fs::writeFileAtomicallyIfChanged(file_, *bytes)) return false;
  dirty_ = false;
  return true;
}

bool UserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  loadLocked();
  // With nothing pending this succeeds without touching the file, even if there is none.
  if (!dirty_) return true;
  return writeLocked();
}

PlistValue UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  loadLocked();
  // Starts from the registered values so that stored values, set over them, win.
  PlistValue all = registered_;
  for (const auto& entry : values_.entries()) all.set(entry.key, entry.value);
  return all;
}

}  // namespace platform
