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
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/runtime/Console.h"

namespace devserver {

using platform::Json;

namespace {

constexpr const char* kProfilesFile = "profiles.json";
// The longest kept text, the avatar's address included.
constexpr size_t kMaxKeptTextBytes = 512;
// The fields a user edits, kept across runs.
constexpr const char* kEditable[] = {"nickName", "introduction", "gender", "birth", "area", "logo"};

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

// What the app lets an account's phone number and id be: digits, and the letters of the ids the server gives.
bool plainPhone(const std::string& phone) {
  return !phone.empty() && phone.size() <= 20 &&
         std::all_of(phone.begin(), phone.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool plainUserId(const std::string& id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
  });
}

// An account registered in an earlier run, from its kept entry; none when the entry is not one the server wrote
// (its id taken by someone else, its password not a hash, its texts too long).
std::optional<Json> registeredAccount(const std::set<std::string, std::less<>>& taken, const std::string& phone,
                                      const Json& entry) {
  const std::string userId = fieldText(entry, "userId");
  const std::string nickName = fieldText(entry, "nickName");
  if (!plainPhone(phone) || !plainUserId(userId) || taken.contains(userId)) return std::nullopt;
  if (nickName.empty() || nickName.size() > kMaxKeptTextBytes) return std::nullopt;
  const auto password = entry.find("password");
  auto hash = password == entry.end() ? std::nullopt : keptPasswordHash(*password);
  if (!hash) return std::nullopt;
  return Json{{"phone", phone}, {"userId", userId}, {"nickName", nickName}, {"password", std::move(*hash)}};
}

// The kept edits and avatar of one account.
void applyKeptEdits(ServerState& state, Json& account, const Json& entry) {
  // Only texts the server itself would have taken: a hand-edited file makes no larger world.
  for (const char* key : kEditable) {
    const std::string value = fieldText(entry, key);
    if (!entry.contains(key) || value.size() > kMaxKeptTextBytes) continue;
    account[key] = value;
  }
  const std::string userId = fieldText(account, "userId");
  // Looked at, not read: the server keeps only that it has one, and reads it when it serves it.
  const auto avatar = avatarFile(state.dataDirectory, userId);
  platform::fs::setAsideIfNotAFile(avatar, "the development server's avatar");
  if (avatarKind(keptFileKind(avatar, kMaxAvatarBytes))) {
    // An address of an earlier run names this server's port then; the picture is served under this run's.
    const long version = ++state.avatarVersions[userId];
    account["logo"] = state.baseUrl + "/avatar/" + userId + "/" + std::to_string(version) + ".jpg";
  } else if (fieldText(account, "logo").rfind(state.baseUrl + "/avatar/", 0) != 0) {
    account.erase("logo");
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

std::optional<std::string> readAvatar(const std::filesystem::path& file) {
  if (platform::fs::setAsideIfNotAFile(file, "the development server's avatar")) return std::nullopt;
  std::string avatar;
  if (platform::fs::readOwnFileWithin(file, kMaxAvatarBytes, avatar) != platform::fs::BoundedReadError::None ||
      !avatarKind(chatFileKind(avatar))) {
    return std::nullopt;
  }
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

void writeKeptFile(const ServerState& state, const char* name, const Json& content) {
  if (state.dataDirectory.empty()) return;
  makeDataDirectory(state);
  platform::fs::writeFileAtomically(state.dataDirectory / name,
                                    content.dump(2, ' ', false, Json::error_handler_t::replace));
}

void saveAccounts(ServerState& state) {
  if (state.dataDirectory.empty()) return;
  Json kept = Json::object();
  for (const auto& account : state.world["accounts"]) {
    Json fields = {{"userId", fieldText(account, "userId")}};
    for (const char* key : kEditable) {
      if (account.contains(key)) fields[key] = account[key];
    }
    // A shipped password is the program's own text; only the ones people set are kept, and only as hashes.
    if (auto password = account.find("password"); password != account.end() && password->is_object()) {
      fields["password"] = *password;
    }
    kept[fieldText(account, "phone")] = std::move(fields);
  }
  writeKeptFile(state, kProfilesFile, kept);
}

void loadSavedAccounts(ServerState& state) {
  const auto kept = readKeptFile(state, kProfilesFile);
  if (!kept) return;
  std::lock_guard lock(state.mutex);
  Json& world = state.world;
  Json& accounts = world["accounts"];
  // Each entry is looked up, never compared with every entry before it: the file's size, not its square.
  std::unordered_map<std::string, size_t> accountAt;
  for (size_t i = 0; i < accounts.size(); ++i) accountAt.emplace(fieldText(accounts[i], "phone"), i);
  std::unordered_set<std::string> peoplesPhones;
  if (const auto people = world.find("friendUsers"); people != world.end() && people->is_array()) {
    for (const auto& user : *people) peoplesPhones.insert(fieldText(user, "phone"));
  }
  auto taken = takenUserIds(world);
  for (const auto& [phone, entry] : kept->items()) {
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

std::string newAccountId(const Json& world) {
  const auto taken = takenUserIds(world);
  for (long number = kFirstAccountNumber;; ++number) {
    std::string id = "u-" + std::to_string(number);
    if (!taken.contains(id)) return id;
  }
}

}  // namespace devserver
