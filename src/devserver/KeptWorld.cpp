// What of the demo world the development server keeps across runs in its data directory: the accounts in
// "profiles.json" (the registered ones with their ids, each one's profile edits, and the passwords people set,
// as salted hashes only, PasswordHash.cpp), and the avatars beside it (never held in memory). A server started on
// the same directory answers as the last one left off, so the next run of `velmo` logs in where the last one did.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "devserver/DevServerState.h"
#include "devserver/KeptFields.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/runtime/Console.h"

namespace devserver {

using platform::Json;

namespace {

constexpr const char* kProfilesFile = "profiles.json";
constexpr const char* kOriginsFile = "origins.json";

// The ids the server gives new accounts start here, apart from the demo world's people (u-1xxx to u-3xxx).
constexpr long kFirstAccountNumber = 5001;

// Every id the world gives someone: the accounts', the demo world's people's, and those of the rooms' members
// and writers.
std::set<std::string, std::less<>> takenUserIds(const Json& world) {
  std::set<std::string, std::less<>> taken;
  auto collect = [&taken](const Json& people, const char* key) {
    if (!people.is_array()) return;
    for (const Json& user : people) {
      if (const std::string id = fieldText(user, key); !id.empty()) taken.insert(id);
    }
  };
  auto at = [&world](const char* key) -> const Json& {
    static const Json kNothing;
    auto found = world.find(key);
    return found == world.end() ? kNothing : *found;
  };
  collect(at("accounts"), "userId");
  collect(at("friendUsers"), "userId");
  for (const char* rooms : {"activeMembers", "chatLogs"}) {
    if (!at(rooms).is_object()) continue;
    for (const auto& people : at(rooms)) {
      collect(people, "userId");
      collect(people, "from");
    }
  }
  if (at("friendLists").is_object()) {
    for (const auto& [owner, list] : at("friendLists").items()) taken.insert(owner);
  }
  return taken;
}

// An account registered in an earlier run, from its kept entry; none when the entry is not one the server wrote
// (its id taken by someone else, its password not a hash, a field its rule refuses).
std::optional<Json> registeredAccount(const std::set<std::string, std::less<>>& taken, const std::string& phone,
                                      const Json& entry) {
  const std::string userId = fieldText(entry, "userId");
  const std::string nickName = fieldText(entry, "nickName");
  if (!keptPhone(phone) || !keptUserId(userId) || taken.contains(userId)) return std::nullopt;
  if (!keptProfileField("nickName", nickName)) return std::nullopt;
  const auto password = entry.find("password");
  auto hash = password == entry.end() ? std::nullopt : keptPasswordHash(*password);
  if (!hash) return std::nullopt;
  return Json{{"phone", phone}, {"userId", userId}, {"nickName", nickName}, {"password", std::move(*hash)}};
}

// The kept edits and avatar of one account.
void applyKeptEdits(ServerState& state, Json& account, const Json& entry) {
  // Only texts the server itself would have taken: a hand-edited file makes no larger world.
  for (const char* key : kProfileFields) {
    const auto value = entry.find(key);
    if (value == entry.end() || !value->is_string() || !keptProfileField(key, value->get<std::string>())) continue;
    account[key] = *value;
  }
  const std::string userId = fieldText(account, "userId");
  // Looked at, not read: the server keeps only that it has one, and reads it when it serves it.
  const auto avatar = avatarFile(state.dataDirectory, userId);
  platform::fs::setAsideIfNotAFile(avatar, "the development server's avatar");
  // The account was kept naming an upload that a kill kept from taking its place: it takes it now.
  if (const long named = avatarNumber(fieldText(account, "logo")); named > 0) {
    const auto waiting = waitingAvatarFile(state.dataDirectory, userId, named);
    if (platform::fs::entryKind(waiting) == platform::fs::EntryKind::File) platform::fs::moveItem(waiting, avatar);
  }
  if (avatarKind(keptFileKind(avatar, kMaxAvatarBytes))) {
    // An address of an earlier run names this server's port then; the picture is served under this run's, with the
    // number it was kept under: a phone that holds that picture under the number finds it again, and the next
    // picture takes the number after it, which no phone has seen.
    const long kept = avatarNumber(fieldText(account, "logo"));
    const long version = kept > 0 ? kept : 1;
    state.avatarVersions[userId] = version;
    account["logo"] = state.baseUrl + "/avatar/" + userId + "/" + std::to_string(version) + ".jpg";
  } else if (fieldText(account, "logo").rfind(state.baseUrl + "/avatar/", 0) != 0) {
    account.erase("logo");
  }
}

// The accounts "profiles.json" keeps (`kept`), into the world: each entry looked up, never compared with every entry
// before it (the file's size, not its square).
void takeKeptAccounts(ServerState& state, const Json& kept) {
  std::lock_guard lock(state.mutex);
  Json& world = state.world;
  Json& accounts = world["accounts"];
  std::unordered_map<std::string, size_t> accountAt;
  for (size_t i = 0; i < accounts.size(); ++i) accountAt.emplace(fieldText(accounts[i], "phone"), i);
  std::unordered_set<std::string> peoplesPhones;
  if (const auto people = world.find("friendUsers"); people != world.end() && people->is_array()) {
    for (const auto& user : *people) peoplesPhones.insert(fieldText(user, "phone"));
  }
  auto taken = takenUserIds(world);
  for (const auto& [phone, entry] : kept.items()) {
    if (!entry.is_object()) continue;
    Json* account = nullptr;
    if (const auto at = accountAt.find(phone); at != accountAt.end()) {
      account = &accounts[at->second];
      const auto password = entry.find("password");
      if (auto hash = password == entry.end() ? std::nullopt : keptPasswordHash(*password)) {
        (*account)["password"] = std::move(*hash);
      }
    } else {
      // The demo world's people have no account, and one registered with their phone would be a second user
      // with that number.
      if (peoplesPhones.contains(phone)) continue;
      auto registered = accounts.size() < kMaxAccounts ? registeredAccount(taken, phone, entry) : std::nullopt;
      if (!registered) continue;
      taken.insert(fieldText(*registered, "userId"));
      accountAt.emplace(phone, accounts.size());
      accounts.push_back(std::move(*registered));
      account = &accounts.back();
    }
    applyKeptEdits(state, *account, entry);
  }
}

// Uploads that wait for an account no kept account names (a kill came before the account was written, or its
// write was refused): the launch has put every one an account names in its place.
void removeWaitingAvatars(const ServerState& state) {
  if (state.dataDirectory.empty()) return;
  const auto names = platform::fs::contentsOfDirectory(state.dataDirectory);
  if (!names) return;
  for (const std::string& name : *names) {
    constexpr std::string_view kStart = "avatar-";
    constexpr std::string_view kEnd = ".jpg";
    if (!name.starts_with(kStart) || !name.ends_with(kEnd)) continue;
    const std::string_view middle =
        std::string_view(name).substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
    const size_t dot = middle.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == middle.size() || !keptUserId(middle.substr(0, dot)) ||
        !std::all_of(middle.begin() + static_cast<ptrdiff_t>(dot) + 1, middle.end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    platform::fs::removeItem(state.dataDirectory / name);
  }
}

}  // namespace

void makeDataDirectory(const ServerState& state) {
  // Reached as the container's own folders are, never through a link; one an older build made wider is narrowed.
  if (platform::fs::createDirectories(state.dataDirectory)) platform::fs::makeOwnerOnly(state.dataDirectory);
}

std::optional<std::filesystem::path> filesFolder(ServerState& state) {
  if (state.dataDirectory.empty()) return state.privateFolder.path();
  makeDataDirectory(state);
  return state.dataDirectory;
}

std::filesystem::path avatarFile(const std::filesystem::path& folder, const std::string& userId) {
  return folder / ("avatar-" + userId + ".jpg");
}

std::filesystem::path waitingAvatarFile(const std::filesystem::path& folder, const std::string& userId, long number) {
  return folder / ("avatar-" + userId + "." + std::to_string(number) + ".jpg");
}

std::optional<KeptFile> openAvatar(const std::filesystem::path& file) {
  if (platform::fs::setAsideIfNotAFile(file, "the development server's avatar")) return std::nullopt;
  auto avatar = KeptFile::open(file, kMaxAvatarBytes);
  if (!avatar || !avatarKind(avatar->kind())) return std::nullopt;
  return avatar;
}

bool avatarKind(std::string_view kind) { return kind == "jpg" || kind == "png"; }

std::optional<Json> readKeptFile(const ServerState& state, const char* name) {
  if (state.dataDirectory.empty()) return std::nullopt;
  const auto path = state.dataDirectory / name;
  struct stat found {};
  if (::lstat(path.c_str(), &found) != 0) return std::nullopt;
  // Never through a link or from a FIFO, and never larger than the server writes: the same reader as for a
  // request's body, so nesting is bounded too.
  if (S_ISREG(found.st_mode) && static_cast<uintmax_t>(found.st_size) <= kMaxKeptFileBytes) {
    if (auto bytes = platform::fs::readOwnFile(path); bytes && bytes->size() <= kMaxKeptFileBytes) {
      auto kept = platform::parseJson(*bytes);
      if (kept && kept->is_object()) return kept;
    }
  }
  const auto aside = platform::fs::keepDamaged(path);
  platform::consoleLog("the development server's %s is damaged; %s%s, starting from the demo world as it ships", name,
                       aside ? "kept as " : "could not be moved aside", aside ? aside->filename().c_str() : "");
  return std::nullopt;
}

bool checkDataDirectory(const ServerState& state) {
  return !state.dataDirectory.empty() && platform::fs::checkOwnFolder(state.dataDirectory);
}

bool writeKeptText(const ServerState& state, const char* name, const std::string& text) {
  if (state.dataDirectory.empty()) return true;
  if (text.size() > kMaxKeptFileBytes) return refuseKeptFile(name, "it would pass the size its reader takes");
  makeDataDirectory(state);
  // A file that could not be written is not kept: the change that would have made it is not confirmed.
  if (!platform::fs::writeFileAtomically(state.dataDirectory / name, text)) {
    return refuseKeptFile(name, "it could not be written");
  }
  return true;
}

std::optional<std::string> keptFileText(const char* name, const Json& content) {
  std::string text = content.dump(2, ' ', false, Json::error_handler_t::replace);
  if (text.size() > kMaxKeptFileBytes) {
    refuseKeptFile(name, "it would pass the size its reader takes");
    return std::nullopt;
  }
  return text;
}

bool writeKeptFile(ServerState& state, const char* name, const Json& content, KeptFileWriter::Undo undo) {
  if (state.dataDirectory.empty()) return true;
  auto text = keptFileText(name, content);
  if (!text) return false;
  makeDataDirectory(state);
  state.keptFiles.stage(state.dataDirectory / name, std::move(*text), std::move(undo));
  return true;
}

bool refuseKeptFile(const char* name, const char* why) {
  platform::consoleLog("the development server's %s is not written: %s; the last one written stays", name, why);
  return false;
}

Json keptWorldFull() { return routerFailure("STORAGE_FULL", "服务器存储已满"); }

KeptFileWriter::Undo restoreAccount(ServerState& state, const std::string& phone) {
  const Json* account = accountWithPhone(state.world, phone);
  std::optional<Json> before = account ? std::optional<Json>(*account) : std::nullopt;
  // Found again by its number when undone: the list may have moved meanwhile.
  return [&state, phone, before = std::move(before)] {
    Json& accounts = state.world["accounts"];
    for (auto account = accounts.begin(); account != accounts.end(); ++account) {
      if (fieldText(*account, "phone") != phone) continue;
      if (before) {
        *account = *before;
      } else {
        accounts.erase(account);
      }
      return;
    }
    if (before) accounts.push_back(*before);
  };
}

long avatarNumber(std::string_view logo) {
  constexpr std::string_view kEnd = ".jpg";
  if (!logo.ends_with(kEnd)) return 0;
  logo.remove_suffix(kEnd.size());
  const size_t slash = logo.rfind('/');
  if (slash == std::string_view::npos || logo.substr(0, slash).find("/avatar/") == std::string_view::npos) return 0;
  const std::string_view digits = logo.substr(slash + 1);
  if (digits.empty() || digits.size() > 9) return 0;
  long number = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return 0;
    number = number * 10 + (digit - '0');
  }
  return number;
}

bool saveAccounts(ServerState& state, KeptFileWriter::Undo undo) {
  if (state.dataDirectory.empty()) return true;
  Json kept = Json::object();
  // Gathered by name first: the object's own insertion searches every name before it.
  auto& entries = kept.get_ref<Json::object_t&>();
  for (const auto& account : state.world["accounts"]) {
    const std::string phone = fieldText(account, "phone");
    Json fields = {{"userId", fieldText(account, "userId")}};
    if (!keptPhone(phone) || !keptUserId(fields["userId"].get<std::string>())) {
      return refuseKeptFile(kProfilesFile, "an account's phone or id is none its reader takes");
    }
    for (const char* key : kProfileFields) {
      const auto value = account.find(key);
      if (value == account.end()) continue;
      if (!value->is_string() || !keptProfileField(key, value->get<std::string>())) {
        return refuseKeptFile(kProfilesFile, "a profile field is none its reader takes");
      }
      fields[key] = *value;
    }
    // A shipped password is the program's own text; only the ones people set are kept, and only as hashes.
    if (auto password = account.find("password"); password != account.end() && password->is_object()) {
      if (!keptPasswordHash(*password)) return refuseKeptFile(kProfilesFile, "a password is no hash its reader takes");
      fields["password"] = *password;
    }
    entries.emplace_back(phone, std::move(fields));
  }
  return writeKeptFile(state, kProfilesFile, kept, std::move(undo));
}

void loadSavedAccounts(ServerState& state) {
  if (const auto kept = readKeptFile(state, kProfilesFile)) takeKeptAccounts(state, *kept);
  removeWaitingAvatars(state);
}

std::vector<std::string> keepServedOrigin(ServerState& state) {
  std::vector<std::string> former;
  if (state.dataDirectory.empty()) return former;
  if (const auto kept = readKeptFile(state, kOriginsFile)) {
    const auto list = kept->find("origins");
    if (list != kept->end() && list->is_array()) {
      // Newest first while reading, each origin once at its newest place, as many as are kept.
      std::unordered_set<std::string> seen;
      for (auto entry = list->rbegin(); entry != list->rend() && former.size() + 1 < kMaxServedOrigins; ++entry) {
        if (!entry->is_string()) continue;
        const std::string& origin = entry->get_ref<const std::string&>();
        if (!keptServedOrigin(origin) || origin == state.baseUrl || !seen.insert(origin).second) continue;
        former.push_back(origin);
      }
      std::reverse(former.begin(), former.end());
    }
  }
  Json origins(former);
  if (keptServedOrigin(state.baseUrl)) origins.push_back(state.baseUrl);
  writeKeptFile(state, kOriginsFile, Json{{"origins", std::move(origins)}});
  return former;
}

std::string newAccountId(const Json& world) {
  const auto taken = takenUserIds(world);
  for (long number = kFirstAccountNumber;; ++number) {
    std::string id = "u-" + std::to_string(number);
    if (!taken.contains(id)) return id;
  }
}

}  // namespace devserver
