#include "platform/fs/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <random>

#include "platform/runtime/Console.h"
#include "platform/runtime/Process.h"

namespace platform::fs {
namespace {
// The mark that stands for the phone's "excluded from backup" resource value.
constexpr const char* kBackupAttribute = "user.velmo.exclude-from-backup";
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;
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

// Reads a regular file whole; anything else is refused once opened, and opening never waits.
std::optional<std::string> readRegularFile(const Path& path, bool followLink) {
  struct stat info {};
  const int fd = openRegularFile(path, followLink, info);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> content(std::in_place);
  content->reserve(static_cast<size_t>(info.st_size));
  if (!readUpTo(fd, std::numeric_limits<std::uintmax_t>::max(), *content)) content.reset();
  ::close(fd);
  return content;
}

}  // namespace

std::optional<std::string> readFile(const Path& path) { return readRegularFile(path, true); }

std::optional<std::string> readOwnFile(const Path& path) { return readRegularFile(path, false); }

BoundedReadError readFileWithin(const Path& path, std::uintmax_t maxBytes, std::string& bytes) {
  bytes.clear();
  struct stat info {};
  const int fd = openRegularFile(path, true, info);
  if (fd < 0) return BoundedReadError::Unreadable;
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
  std::error_code ec;
  if (path.has_parent_path()) createDirectories(path.parent_path());
  thread_local std::mt19937_64 random{std::random_device{}()};
  Path temporary = path;
  temporary += ".tmp-" + std::to_string(random());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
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
  if (ok) {
    std::filesystem::rename(temporary, path, ec);
    ok = !ec;
  }
  if (!ok) std::filesystem::remove(temporary, ec);
  return ok;
}

bool writeFileAtomicallyIfChanged(const Path& path, std::string_view bytes) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 07777) == kFileMode &&
      static_cast<size_t>(info.st_size) == bytes.size()) {
    if (auto held = readFile(path); held && *held == bytes) return true;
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
  if (path.empty() || isDirectory(path)) return isDirectory(path);
  if (path.has_parent_path() && path.parent_path() != path && !createDirectories(path.parent_path())) return false;
  // The mode given to mkdir is only narrowed by the umask; a folder made here is set owner-only at once.
  if (::mkdir(path.c_str(), kFolderMode) == 0) ::chmod(path.c_str(), kFolderMode);
  return isDirectory(path);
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
  for (int n = 1;; ++n) {
    Path kept = path;
    kept += n == 1 ? ".damaged" : ".damaged-" + std::to_string(n);
    if (fs::exists(kept)) continue;
    if (!moveItem(path, kept)) return std::nullopt;
    makeOwnerOnly(kept);
    return kept;
  }
}

bool removeItem(const Path& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  return !fs::exists(path);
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
