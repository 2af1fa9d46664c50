#include "platform/fs/FileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <utility>

#include "platform/runtime/Console.h"
#include "platform/runtime/Process.h"

namespace platform::fs {
namespace {
// The mark that stands for the phone's "excluded from backup" resource value.
constexpr const char* kBackupAttribute = "user.velmo.exclude-from-backup";
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;
// What writeFileAtomically puts after the target's name for its temporary file, before a number.
constexpr std::string_view kTemporaryMark = ".tmp-";
// The most digits that number has (a 64-bit value in decimal).
constexpr size_t kTemporaryDigits = 20;

// A descriptor that is closed when it goes; AT_FDCWD stands for the working folder and is never closed.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0 || fd_ == AT_FDCWD; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// The part of `path` below the current Process's container, or none when it does not lie there (or there is
// no Process). The container itself gives an empty part. Judged on the names alone, as the app builds them.
std::optional<Path> partInContainer(const Path& path) {
  Process* process = Process::currentOrNull();
  if (!process || path.empty()) return std::nullopt;
  Path root = process->containerDirectory().lexically_normal();
  if (!root.has_filename() && root.has_parent_path() && root != root.root_path()) root = root.parent_path();
  const Path relative = path.lexically_normal().lexically_relative(root);
  if (relative.empty()) return std::nullopt;
  Path part;
  for (const auto& name : relative) {
    if (name == "..") return std::nullopt;
    if (name.empty() || name == ".") continue;
    part /= name;
  }
  return part;
}

// Moves what stands at `name` in the folder `parent` to the first free "<name>.damaged", "<name>.damaged-2", ...,
// never over an earlier kept copy; the kept name, or none.
std::optional<std::string> keepDamagedAt(int parent, const std::string& name) {
  for (int n = 1; n <= kMostDamagedCopies; ++n) {
    const std::string kept = name + (n == 1 ? ".damaged" : ".damaged-" + std::to_string(n));
    if (::renameat2(parent, name.c_str(), parent, kept.c_str(), RENAME_NOREPLACE) == 0) return kept;
    if (errno == EEXIST) continue;
    if (errno != EINVAL) return std::nullopt;
    // A file system without the no-replace rename: looked at first, then renamed.
    struct stat info {};
    if (::fstatat(parent, kept.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (::renameat(parent, name.c_str(), parent, kept.c_str()) == 0) return kept;
    return std::nullopt;
  }
  return std::nullopt;
}

// Makes a folder and its missing parents as the path names them, links followed: for folders outside the
// container, and for the container itself, whose place is given.
bool makeFoldersAsGiven(const Path& path) {
  if (path.empty() || isDirectory(path)) return isDirectory(path);
  if (path.has_parent_path() && path.parent_path() != path && !makeFoldersAsGiven(path.parent_path())) return false;
  // The mode given to mkdir is only narrowed by the umask; a folder made here is set owner-only at once.
  if (::mkdir(path.c_str(), kFolderMode) == 0) ::chmod(path.c_str(), kFolderMode);
  return isDirectory(path);
}

// Opens the folder `name` in the folder `parent` without following a link. Anything but a folder there (a link,
// a file, a FIFO) is set aside with a console line naming `shown`; a folder that is not there (any more) is made,
// owner-only, when `missing` says so.
Descriptor openChildFolder(int parent, const std::string& name, const Path& shown, MissingFolders missing) {
  bool made = false;
  // A bounded number of turns: each either opens, makes or sets aside, and what stands there may change between.
  for (int turn = 0; turn < 4; ++turn) {
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      // The mode given to mkdirat is only narrowed by the umask; a folder found wider (left so by an older build,
      // or by hand) is its owner's alone once the app reaches it, as a file read back is.
      struct stat info {};
      if (made || (::fstat(fd, &info) == 0 && (info.st_mode & 07777) != kFolderMode && info.st_uid == ::geteuid())) {
        ::fchmod(fd, kFolderMode);
      }
      return Descriptor(fd);
    }
    if (errno == ENOENT) {
      if (missing == MissingFolders::Leave) return {};
      if (::mkdirat(parent, name.c_str(), kFolderMode) == 0) {
        made = true;
      } else if (errno != EEXIST) {
        return {};
      }
      continue;
    }
    if (errno != ELOOP && errno != ENOTDIR) return {};
    const auto kept = keepDamagedAt(parent, name);
    consoleLog("container folder %s is not a folder; %s%s%s", shown.c_str(),
               kept ? "kept as " : "could not be moved aside", kept ? kept->c_str() : "",
               kept && missing == MissingFolders::Make ? ", a new one made" : "");
    if (!kept) return {};
  }
  return {};
}

// Opens a folder of the app. One in the container is reached from the container's root one folder at a time,
// never through a link: whatever else stands where one of its folders belongs is set aside (openChildFolder), so
// that nothing is read or written through it. A folder outside the container (a test's, a picked file's) is
// opened as it is, and made as before.
Descriptor openFolder(const Path& folder, MissingFolders missing) {
  if (folder.empty()) return Descriptor(AT_FDCWD);
  const auto part = partInContainer(folder);
  const Path root = part ? Process::current().containerDirectory() : folder;
  if (missing == MissingFolders::Make) makeFoldersAsGiven(root);
  Descriptor current(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
  if (!part) return current;
  Path shown;
  for (const auto& name : *part) {
    if (!current.valid()) return {};
    shown /= name;
    current = openChildFolder(current.get(), name.string(), shown, missing);
  }
  return current;
}

bool isTemporaryName(std::string_view name) {
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return false;
  const std::string_view digits = name.substr(mark + kTemporaryMark.size());
  return !digits.empty() && digits.size() <= kTemporaryDigits &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool exists(const Path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

bool isDirectory(const Path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

namespace {

// A file of the container read back (a photo, a voice, a movie a chat keeps) is its owner's alone from then on, as
// the stores read through readOwnFile are, whatever mode an older build left it with. Only the file the path
// itself names is narrowed, never one a link in its place points to, which may lie outside the container.
void narrowIfOwn(const Path& path, const struct stat& opened, int fd) {
  if ((opened.st_mode & 07777) == kFileMode || opened.st_uid != ::geteuid() || !partInContainer(path)) return;
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino)
    return;
  ::fchmod(fd, kFileMode);
}

// Opens a path for reading without waiting (a FIFO's open would wait for a writer, its read for data) and keeps
// the descriptor only when what was opened is a regular file; -1 otherwise. The check is made on the descriptor,
// so nothing put in the file's place after the check is read.
int openRegularFile(const Path& path, bool followLink, struct stat& info) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW));
  if (fd < 0) return -1;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  narrowIfOwn(path, info, fd);
  return fd;
}

// Appends at most `limit` bytes from the descriptor; false on a read error.
bool readUpTo(int fd, std::uintmax_t limit, std::string& into) {
  char buffer[64 * 1024];
  for (std::uintmax_t left = limit; left > 0;) {
    const ssize_t n = ::read(fd, buffer, static_cast<size_t>(std::min<std::uintmax_t>(left, sizeof buffer)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    into.append(buffer, static_cast<size_t>(n));
    left -= static_cast<std::uintmax_t>(n);
  }
  return true;
}

// Reads the regular file open at `fd` whole, and closes it.
std::optional<std::string> readWhole(int fd, const struct stat& info) {
  std::optional<std::string> content(std::in_place);
  content->reserve(static_cast<size_t>(info.st_size));
  if (!readUpTo(fd, std::numeric_limits<std::uintmax_t>::max(), *content)) content.reset();
  ::close(fd);
  return content;
}

}  // namespace

std::optional<std::string> readFile(const Path& path) {
  struct stat info {};
  const int fd = openRegularFile(path, true, info);
  if (fd < 0) return std::nullopt;
  return readWhole(fd, info);
}

int openOwnFileForReading(const Path& path) {
  if (!path.has_filename()) return -1;
  const Descriptor folder = openFolder(path.parent_path(), MissingFolders::Leave);
  if (!folder.valid()) return -1;
  const int fd =
      ::openat(folder.get(), path.filename().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  // A file left by an older build, or put here by hand, may let others read what the app keeps in it.
  if ((info.st_mode & 07777) != kFileMode) ::fchmod(fd, kFileMode);
  return fd;
}

std::optional<std::string> readOwnFile(const Path& path) {
  const int fd = openOwnFileForReading(path);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return readWhole(fd, info);
}

int openOwnFileForWriting(const Path& path, OwnFileWrite how, MissingFolders folders, std::string_view what) {
  if (!path.has_filename()) {
    errno = EINVAL;
    return -1;
  }
  // The folder is held open from here on: nothing put in its place meanwhile is written through.
  const Descriptor folder = openFolder(path.parent_path(), folders);
  if (!folder.valid()) return -1;
  const std::string name = path.filename().string();
  // Never waiting: a FIFO's open for writing would wait for a reader that may never come.
  const bool reads = how == OwnFileWrite::AppendAndRead || how == OwnFileWrite::InPlace;
  const int placed = how == OwnFileWrite::Truncate ? O_TRUNC : how == OwnFileWrite::InPlace ? 0 : O_APPEND;
  const int flags = (reads ? O_RDWR : O_WRONLY) | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | placed;
  // A bounded number of turns: each opens or sets aside what stands there, which may change between.
  for (int turn = 0; turn < 3; ++turn) {
    const int fd = ::openat(folder.get(), name.c_str(), flags, kFileMode);
    if (fd >= 0) {
      struct stat info {};
      if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // The mode given to openat is only narrowed by the umask; a file found wider may let others read it.
        if ((info.st_mode & 07777) != kFileMode) ::fchmod(fd, kFileMode);
        return fd;
      }
      // A FIFO with a reader at its other end, or a device: nothing of the app's goes there.
      ::close(fd);
    } else if (errno != ELOOP && errno != ENXIO && errno != EISDIR) {
      return -1;
    }
    const int error = errno;
    const auto kept = keepDamagedAt(folder.get(), name);
    consoleLog("%.*s %s is not a file; %s%s%s", static_cast<int>(what.size()), what.data(), name.c_str(),
               kept ? "kept as " : "could not be moved aside", kept ? kept->c_str() : "",
               kept ? ", a new one made" : "");
    if (!kept) {
      errno = error;
      return -1;
    }
  }
  errno = EAGAIN;
  return -1;
}

namespace {

// Reads the regular file open at `fd` (`info` its look) within the bound, and closes it.
BoundedReadError readOpenFileWithin(int fd, const struct stat& info, std::uintmax_t maxBytes, std::string& bytes) {
  BoundedReadError result = BoundedReadError::None;
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    result = BoundedReadError::TooLarge;
  } else {
    bytes.reserve(static_cast<size_t>(info.st_size));
    // One byte past the bound tells a file that grew after it was looked at.
    const std::uintmax_t limit = maxBytes == std::numeric_limits<std::uintmax_t>::max() ? maxBytes : maxBytes + 1;
    if (!readUpTo(fd, limit, bytes)) {
      result = BoundedReadError::Unreadable;
    } else if (bytes.size() > maxBytes) {
      result = BoundedReadError::TooLarge;
    }
  }
  ::close(fd);
  if (result != BoundedReadError::None) bytes.clear();
  return result;
}

}  // namespace

BoundedReadError readFileWithin(const Path& path, std::uintmax_t maxBytes, std::string& bytes) {
  bytes.clear();
  struct stat info {};
  const int fd = openRegularFile(path, true, info);
  if (fd < 0) return BoundedReadError::Unreadable;
  return readOpenFileWithin(fd, info, maxBytes, bytes);
}

BoundedReadError readOwnFileWithin(const Path& path, std::uintmax_t maxBytes, std::string& bytes) {
  bytes.clear();
  const int fd = openOwnFileForReading(path);
  if (fd < 0) return BoundedReadError::Unreadable;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return BoundedReadError::Unreadable;
  }
  return readOpenFileWithin(fd, info, maxBytes, bytes);
}

std::optional<std::string> readFileHead(const Path& path, size_t count) {
  struct stat info {};
  const int fd = openRegularFile(path, true, info);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> head(std::in_place);
  if (!readUpTo(fd, count, *head)) head.reset();
  ::close(fd);
  return head;
}

EntryKind entryKind(const Path& path) { return lookAt(path).kind; }

EntryLook lookAt(const Path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  if (!S_ISREG(info.st_mode)) return {EntryKind::Other, false};
  return {EntryKind::File, (info.st_mode & 07777) == kFileMode};
}

bool setAsideIfNotAFile(const Path& path, std::string_view what) {
  if (entryKind(path) != EntryKind::Other) return false;
  const auto kept = keepDamaged(path);
  consoleLog("%.*s %s is not a file; %s%s, starting without it", static_cast<int>(what.size()), what.data(),
             path.filename().c_str(), kept ? "kept as " : "could not be moved aside",
             kept ? kept->filename().c_str() : "");
  return true;
}

bool writeFileAtomically(const Path& path, std::string_view bytes) {
  if (!path.has_filename()) return false;
  // The folder is held open from here to the rename: nothing put in its place meanwhile is written through.
  const Descriptor folder = openFolder(path.parent_path(), MissingFolders::Make);
  if (!folder.valid()) return false;
  thread_local std::mt19937_64 random{std::random_device{}()};
  const std::string name = path.filename().string();
  const std::string temporary = name + std::string(kTemporaryMark) + std::to_string(random());
  const int fd =
      ::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
  if (fd < 0) return false;
  // The mode given to open is only narrowed by the umask; the file is owner-only before it holds anything.
  bool ok = ::fchmod(fd, kFileMode) == 0;
  for (size_t written = 0; ok && written < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += static_cast<size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) == 0;
  if (!ok) ::unlinkat(folder.get(), temporary.c_str(), 0);
  return ok;
}

bool writeFileAtomicallyIfChanged(const Path& path, std::string_view bytes) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 07777) == kFileMode &&
      static_cast<size_t>(info.st_size) == bytes.size()) {
    if (auto held = readOwnFile(path); held && *held == bytes) return true;
  }
  return writeFileAtomically(path, bytes);
}

bool createOwnerOnlyFile(const Path& path) {
  // A FIFO in the file's place would hold a plain open until some writer came.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kFileMode);
  if (fd < 0) return false;
  struct stat info {};
  const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fchmod(fd, kFileMode) == 0;
  return ::close(fd) == 0 && ok;
}

bool makeOwnerOnly(const Path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  if (S_ISLNK(info.st_mode)) return true;  // a link has no mode of its own; what it names is not ours to change
  const mode_t wanted = S_ISDIR(info.st_mode) ? kFolderMode : kFileMode;
  return (info.st_mode & 07777) == wanted || ::chmod(path.c_str(), wanted) == 0;
}

bool createDirectories(const Path& path) {
  if (partInContainer(path)) return openFolder(path, MissingFolders::Make).valid();
  return makeFoldersAsGiven(path);
}

bool checkOwnFolder(const Path& path) { return openFolder(path, MissingFolders::Leave).valid(); }

size_t removeInterruptedWrites(const Path& root) {
  Descriptor top(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
  if (!top.valid()) return 0;
  // Breadth first, so that the folders nearest the root, where the stores are, are always looked through
  // whatever the bound leaves out below. Each folder is opened again from the root, a folder at a time and never
  // through a link, rather than all held open at once.
  std::deque<std::pair<Path, int>> folders{{Path(), 0}};
  size_t seen = 0;
  size_t removed = 0;
  while (!folders.empty() && seen < kInterruptedWriteEntries) {
    auto [part, depth] = std::move(folders.front());
    folders.pop_front();
    int fd = ::dup(top.get());
    for (const auto& name : part) {
      if (fd < 0) break;
      const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
      ::close(fd);
      fd = next;
    }
    if (fd < 0) continue;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
      ::close(fd);
      continue;
    }
    while (seen < kInterruptedWriteEntries) {
      const dirent* entry = ::readdir(listing);
      if (!entry) break;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      ++seen;
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat info {};
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type == DT_DIR && depth < kInterruptedWriteDepth) {
        folders.emplace_back(part / entry->d_name, depth + 1);
      } else if (type == DT_REG && isTemporaryName(name)) {
        if (::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) ++removed;
      }
    }
    ::closedir(listing);
  }
  return removed;
}

bool moveItem(const Path& from, const Path& to) {
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  return !ec;
}

bool copyItem(const Path& from, const Path& to) {
  if (fs::exists(to) || !fs::exists(from)) return false;
  std::error_code ec;
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, ec);
  if (ec) return false;
  // A copy takes its source's modes; what lands in the container is owner-only.
  bool ok = makeOwnerOnly(to);
  if (isDirectory(to)) {
    std::filesystem::recursive_directory_iterator it(to, ec);
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      ok = makeOwnerOnly(it->path()) && ok;
    }
    ok = ok && !ec;
  }
  return ok;
}

std::optional<Path> keepDamaged(const Path& path) {
  for (int n = 1; n <= kMostDamagedCopies; ++n) {
    Path kept = path;
    kept += n == 1 ? ".damaged" : ".damaged-" + std::to_string(n);
    if (fs::exists(kept)) continue;
    if (!moveItem(path, kept)) return std::nullopt;
    makeOwnerOnly(kept);
    return kept;
  }
  return std::nullopt;
}

bool removeItem(const Path& path) {
  std::error_code ec;
  const auto part = partInContainer(path);
  if (!part || part->empty() || !path.has_filename()) {
    std::filesystem::remove_all(path, ec);
    return !fs::exists(path);
  }
  // In the container, what is removed is reached through its folders, as what is written is: a folder swapped
  // for a link to one outside is kept aside, and nothing outside is removed through it.
  const Descriptor folder = openFolder(path.parent_path(), MissingFolders::Leave);
  if (!folder.valid()) return !fs::exists(path);
  const std::string name = path.filename().string();
  if (::unlinkat(folder.get(), name.c_str(), 0) != 0 && (errno == EISDIR || errno == EPERM)) {
    // A folder: removed whole below the folder held open, which the system names for it.
    std::filesystem::remove_all(Path("/proc/self/fd") / std::to_string(folder.get()) / name, ec);
  }
  struct stat info {};
  return ::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0;
}

std::optional<std::vector<std::string>> contentsOfDirectory(const Path& path) {
  std::error_code ec;
  std::filesystem::directory_iterator it(path, ec);
  if (ec) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& entry : it) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

uint64_t totalSize(const Path& path) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) return std::filesystem::file_size(path, ec);
  uint64_t total = 0;
  std::filesystem::recursive_directory_iterator it(path, ec);
  if (ec) return 0;
  for (const auto& entry : it) {
    std::error_code fileEc;
    if (entry.is_regular_file(fileEc)) {
      const auto size = entry.file_size(fileEc);
      if (!fileEc) total += size;
    }
  }
  return total;
}

std::optional<WallTime> modificationDate(const Path& path) {
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return std::chrono::time_point_cast<WallTime::duration>(std::chrono::file_clock::to_sys(written));
}

bool setExcludedFromBackup(const Path& path, std::string* error) {
  if (::setxattr(path.c_str(), kBackupAttribute, "1", 1, 0) == 0) return true;
  if (error) *error = std::strerror(errno);
  return false;
}

bool isExcludedFromBackup(const Path& path) {
  char value = 0;
  return ::getxattr(path.c_str(), kBackupAttribute, &value, 1) == 1 && value == '1';
}

Path homeDirectory() { return Process::current().containerDirectory(); }
Path documentsDirectory() { return homeDirectory() / "Documents"; }
Path cachesDirectory() { return homeDirectory() / "Library" / "Caches"; }
Path documentationDirectory() { return homeDirectory() / "Library" / "Documentation"; }
Path preferencesDirectory() { return homeDirectory() / "Library" / "Preferences"; }
Path temporaryDirectory() { return homeDirectory() / "tmp"; }

}  // namespace platform::fs
