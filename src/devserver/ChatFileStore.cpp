#include "devserver/ChatFileStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

#include "platform/fs/FileManager.h"
#include "platform/runtime/Console.h"

namespace devserver {

namespace {

// The longest name before its kind: what the address of a chat file may name ("/files/chat/<name>").
constexpr size_t kMaxStemBytes = 64;

bool plainNameCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

struct ChatFileName {
  std::string owner;
  uint64_t number = 0;
  std::string kind;
};

// A name the store gives, read back: "<owner>-<number>.<kind>", the owner a user id (letters, digits, "-" and
// "_"), the number in decimal without a leading zero, the kind one the store keeps, and all before the kind
// within what an address may name. None for any other name.
std::optional<ChatFileName> readName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view stem = name.substr(0, dot);
  const std::string_view kind = name.substr(dot + 1);
  if (kind != "png" && kind != "jpg" && kind != "amr") return std::nullopt;
  if (stem.empty() || stem.size() > kMaxStemBytes || !std::all_of(stem.begin(), stem.end(), plainNameCharacter)) {
    return std::nullopt;
  }
  const size_t dash = stem.rfind('-');
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  const std::string_view digits = stem.substr(dash + 1);
  if (digits.empty() || digits[0] == '0') return std::nullopt;
  ChatFileName read{std::string(stem.substr(0, dash)), 0, std::string(kind)};
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), read.number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return read;
}

// The name the store gives the file `number` of `owner`; none when it would not read back as that.
std::optional<std::string> nameFor(const std::string& owner, uint64_t number, const std::string& kind) {
  std::string name = owner + "-" + std::to_string(number) + "." + kind;
  const auto read = readName(name);
  if (!read || read->owner != owner || read->number != number || read->kind != kind) return std::nullopt;
  return name;
}

// A file an earlier run left, looked at in the open folder `folder` (AT_FDCWD: as the path names it) without
// following a link or waiting on a FIFO: its size and kind when it is a regular file of 1 to `most` bytes.
std::optional<KeptFile> lookAt(int folder, const char* name, uint64_t most) {
  return KeptFile::fromDescriptor(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC),
                                  most);
}

}  // namespace

std::string chatFileKind(std::string_view bytes) {
  if (bytes.substr(0, 4) == "\x89PNG") return "png";
  if (bytes.substr(0, 2) == "\xFF\xD8") return "jpg";
  if (bytes.substr(0, 6) == "#!AMR\n") return "amr";
  return {};
}

std::string keptFileKind(const std::filesystem::path& file, uint64_t most) {
  const auto look = lookAt(AT_FDCWD, file.c_str(), most);
  return look ? look->kind() : std::string();
}

PrivateFolder::~PrivateFolder() {
  if (!path_.empty()) platform::fs::removeItem(path_);
}

std::optional<std::filesystem::path> PrivateFolder::path() {
  std::lock_guard lock(mutex_);
  if (!path_.empty()) return path_;
  std::error_code ec;
  const auto temporary = std::filesystem::temp_directory_path(ec);
  if (ec) return std::nullopt;
  // mkdtemp makes it owner-only, under a name no one else has.
  std::string name = (temporary / "velmo-devserver-files-XXXXXX").string();
  if (!::mkdtemp(name.data())) return std::nullopt;
  path_ = name;
  return path_;
}

void ChatFileStore::useFolder(const std::filesystem::path& folder, bool takeBack) {
  std::unique_lock lock(mutex_);
  if (!folder_.empty()) return;
  folder_ = folder;
  if (!takeBack || !platform::fs::checkOwnFolder(folder)) return;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  DIR* listing = ::fdopendir(fd);
  if (!listing) {
    ::close(fd);
    return;
  }
  struct Found {
    std::string name;
    ChatFileName read;
    uint64_t bytes;
  };
  std::vector<Found> found;
  std::vector<std::string> damaged;
  // A folder of a million entries is none the store made: what is past a few times its bound is not looked at.
  const size_t mostLookedAt = 4 * bounds_.filesInAll;
  for (size_t looked = 0; looked < mostLookedAt; ++looked) {
    const dirent* entry = ::readdir(listing);
    if (!entry) break;
    const std::string name = entry->d_name;
    auto read = readName(name);
    if (!read) continue;
    if (const auto look = lookAt(::dirfd(listing), name.c_str(), kMaxChatFileBytes);
        look && look->kind() == read->kind) {
      found.push_back({name, std::move(*read), look->bytes()});
    } else {
      damaged.push_back(name);
    }
  }
  ::closedir(listing);
  for (const auto& name : damaged) {
    const auto aside = platform::fs::keepDamaged(folder / name);
    platform::consoleLog("the development server's chat file %s is damaged; %s%s", name.c_str(),
                         aside ? "kept as " : "could not be moved aside", aside ? aside->filename().c_str() : "");
  }
  // Taken back in the order they came, each as an upload is taken: what the bounds leave no room for goes.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.read.number < b.read.number; });
  std::vector<std::string> dropped;
  for (auto& file : found) {
    nextNumber_ = std::max(nextNumber_, file.read.number + 1);
    if (!makeRoom(file.read.owner, file.bytes, serverNow(), dropped).empty()) {
      dropped.push_back(file.name);
      continue;
    }
    add(file.name, Entry{std::move(file.read.owner), file.read.number, file.bytes, std::nullopt, true});
  }
  lock.unlock();
  removeFiles(dropped);
}

bool ChatFileStore::hasFolder() {
  std::lock_guard lock(mutex_);
  return !folder_.empty();
}

ChatFileStore::Kept ChatFileStore::keep(const std::string& owner, std::string_view bytes) {
  const std::string kind = chatFileKind(bytes);
  if (kind.empty() || bytes.size() > kMaxChatFileBytes) return {{}, "文件格式不支持"};
  std::unique_lock lock(mutex_);
  if (folder_.empty()) return {{}, "文件保存失败"};
  const auto name = nameFor(owner, nextNumber_, kind);
  if (!name) return {{}, "参数错误"};
  const ServerTime now = serverNow();
  std::vector<std::string> dropped;
  if (std::string refusal = makeRoom(owner, bytes.size(), now, dropped); !refusal.empty()) {
    lock.unlock();
    removeFiles(dropped);
    return {{}, std::move(refusal)};
  }
  // Counted from now, written without the lock: no other upload or reader waits for the disk.
  add(*name, Entry{owner, nextNumber_++, bytes.size(), now, false});
  const auto path = folder_ / *name;
  lock.unlock();
  removeFiles(dropped);
  const bool written = platform::fs::writeFileAtomically(path, bytes);
  lock.lock();
  if (written) {
    files_.at(*name).written = true;
    return {*name, {}};
  }
  std::vector<std::string> none;
  drop(*name, none);
  return {{}, "文件保存失败"};
}

std::optional<KeptFile> ChatFileStore::open(const std::string& name) {
  std::filesystem::path path;
  {
    std::lock_guard lock(mutex_);
    const auto found = files_.find(name);
    if (found == files_.end() || !found->second.written) return std::nullopt;
    path = folder_ / name;
  }
  auto file = KeptFile::open(path, kMaxChatFileBytes);
  const auto read = readName(name);
  if (!file || !read || file->kind() != read->kind) return std::nullopt;
  return file;
}

std::optional<std::string> ChatFileStore::read(const std::string& name) {
  auto file = open(name);
  if (!file) return std::nullopt;
  return std::move(*file).read();
}

ChatFileStore::Held ChatFileStore::held() {
  std::lock_guard lock(mutex_);
  return {files_.size(), bytes_};
}

ChatFileStore::Held ChatFileStore::heldBy(const std::string& owner) {
  std::lock_guard lock(mutex_);
  const auto holder = holders_.find(owner);
  if (holder == holders_.end()) return {};
  return {holder->second.byNumber.size(), holder->second.bytes};
}

std::string ChatFileStore::makeRoom(const std::string& owner, uint64_t bytes, ServerTime now,
                                    std::vector<std::string>& dropped) {
  if (bytes > bounds_.bytesPerAccount) return "文件过大";
  // The account's own bound first: its oldest go, unless they are recent, and then this one is refused.
  if (const auto own = holders_.find(owner); own != holders_.end()) {
    while (own->second.byNumber.size() + 1 > bounds_.filesPerAccount ||
           own->second.bytes + bytes > bounds_.bytesPerAccount) {
      const std::string& oldest = own->second.byNumber.begin()->second;
      const Entry& entry = files_.at(oldest);
      if (!entry.written || (entry.uploaded && now - *entry.uploaded < bounds_.recent)) {
        return own->second.byNumber.size() + 1 > bounds_.filesPerAccount ? "文件过多" : "文件总量过大";
      }
      drop(std::string(oldest), dropped);
      if (holders_.find(owner) == holders_.end()) break;
    }
  }
  // Then all accounts' bound: the oldest file of the account holding the most goes first.
  while (files_.size() + 1 > bounds_.filesInAll || bytes_ + bytes > bounds_.bytesInAll) {
    const Holder* most = nullptr;
    for (const auto& [who, holder] : holders_) {
      if (!files_.at(holder.byNumber.begin()->second).written) continue;
      if (!most || holder.bytes > most->bytes ||
          (holder.bytes == most->bytes && holder.byNumber.size() > most->byNumber.size())) {
        most = &holder;
      }
    }
    if (!most) return "服务器繁忙，请稍后再试";
    drop(std::string(most->byNumber.begin()->second), dropped);
  }
  return {};
}

void ChatFileStore::add(const std::string& name, Entry entry) {
  Holder& holder = holders_[entry.owner];
  holder.byNumber.emplace(entry.number, name);
  holder.bytes += entry.bytes;
  bytes_ += entry.bytes;
  files_.emplace(name, std::move(entry));
}

void ChatFileStore::drop(const std::string& name, std::vector<std::string>& dropped) {
  const auto found = files_.find(name);
  if (found == files_.end()) return;
  const Entry& entry = found->second;
  const auto holder = holders_.find(entry.owner);
  holder->second.byNumber.erase(entry.number);
  holder->second.bytes -= entry.bytes;
  if (holder->second.byNumber.empty()) holders_.erase(holder);
  bytes_ -= entry.bytes;
  if (entry.written) dropped.push_back(name);
  files_.erase(found);
}

void ChatFileStore::removeFiles(const std::vector<std::string>& names) {
  std::filesystem::path folder;
  {
    std::lock_guard lock(mutex_);
    folder = folder_;
  }
  for (const auto& name : names) platform::fs::removeItem(folder / name);
}

}  // namespace devserver
