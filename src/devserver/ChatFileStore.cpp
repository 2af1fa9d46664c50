#include "devserver/ChatFileStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <set>
#include <system_error>
#include <tuple>
#include <utility>

#include "devserver/ChanceText.h"
#include "devserver/KeptFields.h"
#include "platform/fs/FileManager.h"
#include "platform/runtime/Console.h"

namespace devserver {

namespace {

// The longest name of the earlier form before its kind: what the address of a chat file may name
// ("/files/chat/<name>").
constexpr size_t kMaxStemBytes = 64;
// A name given by chance: this many bytes of the cryptographic generator, written as twice as many lower-case
// hexadecimal digits. 128 bits: no one finds a kept file by trying names.
constexpr size_t kChanceBytes = 16;
constexpr size_t kChanceNameDigits = 2 * kChanceBytes;

bool plainNameCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

bool lowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// A name the store gives, read back, of either form: one given by chance ("<32 lower-case hexadecimal
// digits>.<kind>", in its owner's folder, `owner` empty here), or one of the earlier form ("<owner>-<number>.<kind>",
// the owner a user id, the number in decimal without a leading zero, all before the kind within what an address
// may name), the kind one the store keeps. None for any other name.
struct ChatFileName {
  std::string owner;
  uint64_t number = 0;
  std::string kind;
};
std::optional<ChatFileName> readName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view stem = name.substr(0, dot);
  const std::string_view kind = name.substr(dot + 1);
  if (kind != "png" && kind != "jpg" && kind != "amr") return std::nullopt;
  if (stem.size() == kChanceNameDigits && std::all_of(stem.begin(), stem.end(), lowerHexDigit)) {
    return ChatFileName{{}, 0, std::string(kind)};
  }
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

// A new name given by chance for a file of that kind; none when the generator fails (then nothing is kept: a
// name anyone could work out would serve the file to them).
std::optional<std::string> chanceName(const std::string& kind) {
  auto name = chanceHex(kChanceBytes);
  if (!name) return std::nullopt;
  *name += "." + kind;
  // Written only as the reader takes it back.
  const auto read = readName(*name);
  if (!read || !read->owner.empty() || read->kind != kind) return std::nullopt;
  return name;
}

// A file an earlier run left, looked at in the open folder `folder` (AT_FDCWD: as the path names it) without
// following a link or waiting on a FIFO: its size, kind and when it was written when it is a regular file of 1 to
// `most` bytes.
struct Look {
  uint64_t bytes = 0;
  std::string kind;
  int64_t written = 0;  // nanoseconds of the system's clock
};
std::optional<Look> lookAt(int folder, const char* name, uint64_t most) {
  const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  const bool stated = ::fstat(fd, &info) == 0;
  const auto file = KeptFile::fromDescriptor(fd, most);
  if (!file || !stated) return std::nullopt;
  return Look{file->bytes(), file->kind(), int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
}

// The folder listing of `fd` (taken over: closed with the listing), or none.
struct Listing {
  explicit Listing(int fd) : dir(fd < 0 ? nullptr : ::fdopendir(fd)) {
    if (fd >= 0 && !dir) ::close(fd);
  }
  ~Listing() {
    if (dir) ::closedir(dir);
  }
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;
  DIR* dir;
};

void setAside(const std::filesystem::path& path) {
  const auto aside = platform::fs::keepDamaged(path);
  platform::consoleLog("the development server's chat file %s is damaged; %s%s", path.filename().c_str(),
                       aside ? "kept as " : "could not be moved aside", aside ? aside->filename().c_str() : "");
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
  return look ? look->kind : std::string();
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
  const Listing listing(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!listing.dir) return;
  struct Found {
    std::string name;
    std::string owner;
    uint64_t number;  // of a name of the earlier form, whose order it gives where times are alike
    bool byChance;
    Look look;
  };
  std::vector<Found> found;
  std::set<std::string, std::less<>> names;
  std::vector<std::filesystem::path> damaged;
  // A folder of a million entries is none the store made: what is past a few times its bound is not looked at.
  size_t left = 4 * bounds_.filesInAll;
  auto next = [&left](DIR* in) -> const dirent* { return left == 0 ? nullptr : (--left, ::readdir(in)); };
  auto take = [&](int in, const std::filesystem::path& path, const std::string& owner, const ChatFileName& read) {
    const std::string name = path.filename().string();
    const auto look = lookAt(in, name.c_str(), kMaxChatFileBytes);
    // One name, one file: the store never gives a name twice.
    if (look && look->kind == read.kind && names.insert(name).second) {
      found.push_back({name, owner, read.number, read.owner.empty(), *look});
    } else {
      damaged.push_back(path);
    }
  };
  // The names given by chance in the folder of the account `owner`; other names there are left alone.
  auto lookInOwnersFolder = [&](const std::string& owner) {
    const int fd =
        ::openat(::dirfd(listing.dir), owner.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    // A link, a file or a FIFO in its place is none the store made; a folder that cannot be opened now is left.
    if (fd < 0 && (errno == ENOTDIR || errno == ELOOP)) damaged.push_back(folder / owner);
    const Listing own(fd);
    if (!own.dir) return;
    while (const dirent* entry = next(own.dir)) {
      const auto read = readName(entry->d_name);
      if (read && read->owner.empty()) take(::dirfd(own.dir), folder / owner / entry->d_name, owner, *read);
    }
  };
  while (const dirent* entry = next(listing.dir)) {
    const std::string name = entry->d_name;
    if (keptUserId(name)) {
      lookInOwnersFolder(name);
      continue;
    }
    // A name given by chance lies only in its owner's folder.
    if (const auto read = readName(name); read && !read->owner.empty()) {
      take(::dirfd(listing.dir), folder / name, read->owner, *read);
    }
  }
  for (const auto& path : damaged) setAside(path);
  // Taken back in the order they came, each as an upload is taken: an account's own oldest go past its own bound,
  // and what the bound in all has no room for stays where it is, since it is a person's as much as any other.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return std::tie(a.look.written, a.number, a.name) < std::tie(b.look.written, b.number, b.name);
  });
  std::vector<std::filesystem::path> dropped;
  size_t leftOut = 0;
  for (auto& file : found) {
    if (!makeRoom(file.owner, file.look.bytes, serverNow(), dropped).empty()) {
      ++leftOut;
      continue;
    }
    add(file.name, Entry{std::move(file.owner), nextOrder_++, file.look.bytes, std::nullopt, true, file.byChance});
  }
  lock.unlock();
  removeFiles(dropped);
  if (leftOut > 0) {
    platform::consoleLog(
        "%zu of the development server's chat files are past its bound in all: left as they are, "
        "not served",
        leftOut);
  }
}

bool ChatFileStore::hasFolder() {
  std::lock_guard lock(mutex_);
  return !folder_.empty();
}

ChatFileStore::Kept ChatFileStore::keep(const std::string& owner, std::string_view bytes) {
  const std::string kind = chatFileKind(bytes);
  if (kind.empty() || bytes.size() > kMaxChatFileBytes) return {{}, "文件格式不支持"};
  // The owner names the folder its files lie in.
  if (!keptUserId(owner)) return {{}, "参数错误"};
  const auto name = chanceName(kind);
  std::unique_lock lock(mutex_);
  if (folder_.empty() || !name || files_.contains(*name)) return {{}, "文件保存失败"};
  const ServerTime now = serverNow();
  std::vector<std::filesystem::path> dropped;
  if (std::string refusal = makeRoom(owner, bytes.size(), now, dropped); !refusal.empty()) return {{}, refusal};
  // Counted from now, written without the lock: no other upload or reader waits for the disk.
  add(*name, Entry{owner, nextOrder_++, bytes.size(), now, false, true});
  const auto path = pathOf(*name, files_.at(*name));
  lock.unlock();
  removeFiles(dropped);
  const bool written = platform::fs::writeFileAtomically(path, bytes);
  lock.lock();
  if (written) {
    files_.at(*name).written = true;
    return {*name, {}};
  }
  std::vector<std::filesystem::path> none;
  drop(*name, none);
  return {{}, "文件保存失败"};
}

std::optional<KeptFile> ChatFileStore::open(const std::string& name) {
  std::filesystem::path path;
  {
    std::lock_guard lock(mutex_);
    const auto found = files_.find(name);
    if (found == files_.end() || !found->second.written) return std::nullopt;
    path = pathOf(name, found->second);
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
  return {holder->second.byOrder.size(), holder->second.bytes};
}

std::string ChatFileStore::makeRoom(const std::string& owner, uint64_t bytes, ServerTime now,
                                    std::vector<std::filesystem::path>& dropped) {
  if (bytes > bounds_.bytesPerAccount) return "文件过大";
  // The account's own bound first: its oldest would go, unless they are recent, and then this one is refused.
  std::vector<std::string> going;
  uint64_t freed = 0;
  if (const auto own = holders_.find(owner); own != holders_.end()) {
    const Holder& holder = own->second;
    for (auto oldest = holder.byOrder.begin(); holder.byOrder.size() - going.size() + 1 > bounds_.filesPerAccount ||
                                               holder.bytes - freed + bytes > bounds_.bytesPerAccount;
         ++oldest) {
      const Entry* entry = oldest == holder.byOrder.end() ? nullptr : &files_.at(oldest->second);
      if (!entry || !entry->written || (entry->uploaded && now - *entry->uploaded < bounds_.recent)) {
        return holder.byOrder.size() - going.size() + 1 > bounds_.filesPerAccount ? "文件过多" : "文件总量过大";
      }
      going.push_back(oldest->second);
      freed += entry->bytes;
    }
  }
  // Then all accounts' bound, with those gone: past it the new upload is refused, and no one's files make room.
  if (files_.size() - going.size() + 1 > bounds_.filesInAll || bytes_ - freed + bytes > bounds_.bytesInAll) {
    return "服务器存储已满";
  }
  for (const auto& name : going) drop(name, dropped);
  return {};
}

void ChatFileStore::add(const std::string& name, Entry entry) {
  Holder& holder = holders_[entry.owner];
  holder.byOrder.emplace(entry.order, name);
  holder.bytes += entry.bytes;
  bytes_ += entry.bytes;
  files_.emplace(name, std::move(entry));
}

void ChatFileStore::drop(const std::string& name, std::vector<std::filesystem::path>& dropped) {
  const auto found = files_.find(name);
  if (found == files_.end()) return;
  const Entry& entry = found->second;
  if (entry.written) dropped.push_back(pathOf(name, entry));
  const auto holder = holders_.find(entry.owner);
  holder->second.byOrder.erase(entry.order);
  holder->second.bytes -= entry.bytes;
  if (holder->second.byOrder.empty()) holders_.erase(holder);
  bytes_ -= entry.bytes;
  files_.erase(found);
}

void ChatFileStore::removeFiles(const std::vector<std::filesystem::path>& paths) {
  for (const auto& path : paths) platform::fs::removeItem(path);
}

std::filesystem::path ChatFileStore::pathOf(const std::string& name, const Entry& entry) const {
  return entry.inOwnFolder ? folder_ / entry.owner / name : folder_ / name;
}

}  // namespace devserver
