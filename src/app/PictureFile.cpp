#include "app/PictureFile.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>
#include <system_error>

#include "app/ProgramParts.h"

namespace velmo_app {

namespace {

constexpr mode_t kOwnerOnly = 0600;

std::string systemWords(int error) { return std::error_code(error, std::generic_category()).message(); }

PictureSaved refused(std::string why) { return {std::move(why), 0}; }

// A descriptor closed when it goes.
struct Descriptor {
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The character devices that are terminals: the virtual consoles, the controlling terminal and the console, and the
// pseudo-terminals a terminal window or ssh gives. Any other device is not opened at all: opening one may act (a
// tape rewinds, a watchdog starts).
bool isTerminalDevice(dev_t device) {
  const unsigned kind = major(device);
  const unsigned unit = minor(device);
  return (kind == 4 && unit < 64) || (kind == 5 && unit <= 1) || (kind >= 136 && kind <= 143);
}

// The program's standard output or error when `target` is what it goes to; 0 when it is neither.
int standardStreamOf(const struct stat& target) {
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream {};
    if (::fstat(fd, &stream) == 0 && sameFile(stream, target)) return fd;
  }
  return 0;
}

// How long a program reading a FIFO or a terminal has to take the whole picture: one that takes nothing (opened
// and never read, or stopped) would otherwise hold velmo, and with it the next line, for good.
constexpr auto kStreamDeadline = std::chrono::seconds(3);

// Whether the name is one of the system's names of a program's standard input, whatever that is.
bool namesStandardInput(const std::filesystem::path& path) {
  const std::string name = path.lexically_normal().string();
  return name == "/dev/stdin" || name == "/dev/fd/0" || name == "/proc/self/fd/0" || name == "/proc/thread-self/fd/0" ||
         name == "/proc/" + std::to_string(::getpid()) + "/fd/0";
}

// Writes all of `bytes`, waiting while the reader is behind, until `deadline` when there is one; the system's error
// when it cannot (ETIMEDOUT at the deadline), with what was written in `written`. A reader that went away fails the
// write rather than ending the program with the signal the system sends for it.
int writeAll(int fd, std::string_view bytes, size_t& written,
             std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt) {
  sigset_t brokenPipe;
  sigset_t before;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &brokenPipe, &before);
  int error = 0;
  for (written = 0; written < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      // Waited on until the reader takes more (a reader that went away wakes it too: the next write says so).
      int wait = -1;
      if (deadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
          error = ETIMEDOUT;
          break;
        }
        wait = static_cast<int>(left.count());
      }
      pollfd writable{fd, POLLOUT, 0};
      if (::poll(&writable, 1, wait) < 0 && errno != EINTR) {
        error = errno;
        break;
      }
    } else {
      error = n < 0 ? errno : EIO;
      break;
    }
  }
  if (error == EPIPE) {
    // The signal the failed write raised is taken here, so that it does not end the program once let through.
    const timespec now{0, 0};
    while (::sigtimedwait(&brokenPipe, nullptr, &now) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return error;
}

int writeAll(int fd, std::string_view bytes) {
  size_t written = 0;
  return writeAll(fd, bytes, written);
}

// What a symbolic link in the folder names, as written in it.
std::string linkText(int folder, const std::string& name) {
  char target[PATH_MAX];
  const ssize_t n = ::readlinkat(folder, name.c_str(), target, sizeof target);
  return n < 0 ? std::string("?") : std::string(target, static_cast<size_t>(n));
}

// A new owner-only file in the folder holding `bytes`, written to the disk; its name, or none with `error` set.
std::optional<std::string> writeTemporary(int folder, const std::string& name, std::string_view bytes, int& error) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  // Named as the app's other temporary files are, which a later launch clears from the home when one is left. A
  // name the folder takes may be too long to take that ending: then a short hidden name of the same form.
  const std::string number = std::to_string(random());
  const long longest = ::fpathconf(folder, _PC_NAME_MAX);
  std::string temporary = name + ".tmp-" + number;
  if (temporary.size() > static_cast<size_t>(longest > 0 ? longest : NAME_MAX)) temporary = ".png.tmp-" + number;
  const int fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kOwnerOnly);
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  // The umask only narrows the mode asked for; the picture is its owner's alone before it holds anything.
  error = ::fchmod(fd, kOwnerOnly) == 0 ? writeAll(fd, bytes) : errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return temporary;
  ::unlinkat(folder, temporary.c_str(), 0);
  return std::nullopt;
}

const char* const kPutThereMeanwhile =
    "something else was put there while the picture was written; it is left as it is";

// The picture as a new file at a name where nothing is: never over what another program puts there meanwhile.
PictureSaved writeNewFile(int folder, const std::string& name, std::string_view bytes) {
  int error = 0;
  const auto temporary = writeTemporary(folder, name, bytes, error);
  if (!temporary) return refused(systemWords(error));
  bool placed = ::renameat2(folder, temporary->c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0;
  error = placed ? 0 : errno;
  bool linked = false;
  if (!placed && error == EINVAL) {
    // A file system without the no-replace rename: a second name, which is never given over another file.
    linked = placed = ::linkat(folder, temporary->c_str(), folder, name.c_str(), 0) == 0;
    error = placed ? 0 : errno;
  }
  if (!placed || linked) ::unlinkat(folder, temporary->c_str(), 0);
  if (placed) return {};
  return refused(error == EEXIST ? kPutThereMeanwhile : systemWords(error));
}

// The picture in place of the regular file `named`: swapped in whole, and swapped back when what it took the place
// of is no longer that file alone.
PictureSaved replaceRegularFile(int folder, const std::string& name, const struct stat& named, std::string_view bytes) {
  int error = 0;
  const auto temporary = writeTemporary(folder, name, bytes, error);
  if (!temporary) return refused(systemWords(error));
  if (::renameat2(folder, temporary->c_str(), folder, name.c_str(), RENAME_EXCHANGE) == 0) {
    struct stat replaced {};
    if (::fstatat(folder, temporary->c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(replaced.st_mode) &&
        sameFile(replaced, named) && replaced.st_nlink == 1) {
      ::unlinkat(folder, temporary->c_str(), 0);
      return {};
    }
    ::renameat2(folder, temporary->c_str(), folder, name.c_str(), RENAME_EXCHANGE);
    ::unlinkat(folder, temporary->c_str(), 0);
    return refused(kPutThereMeanwhile);
  }
  error = errno;
  // A file system without the exchange: the file was looked at just before.
  if (error == EINVAL && ::renameat(folder, temporary->c_str(), folder, name.c_str()) == 0) return {};
  if (error == EINVAL) error = errno;
  ::unlinkat(folder, temporary->c_str(), 0);
  return refused(systemWords(error));
}

// The picture into the FIFO or terminal at the name, where it stands: opened without waiting for a reader (a FIFO
// nobody reads would hold the program for good), then written as the reader takes it, for kStreamDeadline at most.
PictureSaved writeIntoStream(int folder, const std::string& name, const struct stat& target, std::string_view bytes) {
  const bool fifo = S_ISFIFO(target.st_mode);
  const Descriptor stream(::openat(folder, name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (stream.fd < 0) {
    return refused(fifo && errno == ENXIO ? "it is a FIFO that no program reads from" : systemWords(errno));
  }
  struct stat opened {};
  if (::fstat(stream.fd, &opened) != 0 || !sameFile(opened, target) ||
      (!S_ISFIFO(opened.st_mode) && ::isatty(stream.fd) != 1)) {
    return refused(kPutThereMeanwhile);
  }
  size_t written = 0;
  const int error = writeAll(stream.fd, bytes, written, std::chrono::steady_clock::now() + kStreamDeadline);
  if (error == ETIMEDOUT) {
    return refused("the program reading it took " + std::to_string(written) + " of the picture's " +
                   std::to_string(bytes.size()) + " bytes in " + std::to_string(kStreamDeadline.count()) +
                   " seconds; png wrote no more");
  }
  if (error == EPIPE) return refused("the program reading it stopped before the picture's end");
  if (error != 0) return refused(systemWords(error));
  return {};
}

}  // namespace

PictureSaved savePictureFile(const std::string& path, std::string_view bytes) {
  const std::filesystem::path file(path);
  const std::string name = file.filename().string();
  if (name.empty() || name == "." || name == "..") return refused("it names a folder, not a file in one");
  const std::filesystem::path folderPath = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  // Held open from the look to the write: a folder put in its place meanwhile is not written into.
  const Descriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.fd < 0) return refused("its folder cannot be opened: " + systemWords(errno));
  struct stat named {};
  if (::fstatat(folder.fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return refused(systemWords(errno));
    return writeNewFile(folder.fd, name, bytes);
  }
  const bool link = S_ISLNK(named.st_mode);
  struct stat target = named;
  std::string what = "it is ";
  if (link) {
    const std::string to = echo(linkText(folder.fd, name));
    if (::fstatat(folder.fd, name.c_str(), &target, 0) != 0) {
      return refused("it is a symbolic link to " + to + ", where " +
                     (errno == ENOENT ? std::string("nothing is") : "nothing can be reached: " + systemWords(errno)) +
                     "; png writes through a link only into a FIFO or a terminal");
    }
    what = "it is a symbolic link to " + to + ", which is ";
  }
  if (S_ISDIR(target.st_mode)) return refused(what + "a folder");
  if (S_ISBLK(target.st_mode) || (S_ISCHR(target.st_mode) && !isTerminalDevice(target.st_rdev))) {
    return refused(what + "a device; png writes into a file, a FIFO or a terminal");
  }
  // A FIFO or a file velmo reads its lines from would get the picture back as commands, or hold velmo for good once
  // nothing reads it any more. A terminal takes what is written as it takes the screens, never as typed lines.
  struct stat input {};
  if (namesStandardInput(file) || (::fstat(STDIN_FILENO, &input) == 0 && sameFile(input, target) &&
                                   !(S_ISCHR(target.st_mode) && isTerminalDevice(target.st_rdev)))) {
    return refused("it leads to velmo's own standard input, which velmo reads its commands from");
  }
  if (const int stream = standardStreamOf(target)) {
    if (const int error = writeAll(stream, bytes)) return refused(systemWords(error));
    return {std::nullopt, stream};
  }
  if (S_ISSOCK(target.st_mode)) return refused(what + "a socket; png writes into a file, a FIFO or a terminal");
  if (S_ISFIFO(target.st_mode) || S_ISCHR(target.st_mode)) return writeIntoStream(folder.fd, name, target, bytes);
  if (!S_ISREG(target.st_mode)) return refused(what + "no file, FIFO or terminal");
  if (link) {
    return refused(what +
                   "a file; png neither replaces a link nor writes through one into a file: give the file's "
                   "own name");
  }
  if (named.st_nlink > 1) {
    const auto others = static_cast<unsigned long>(named.st_nlink - 1);
    return refused("the file has " + std::to_string(others) + (others == 1 ? " other name" : " other names") +
                   " (a hard link): a new picture in its place would part the names, and one written into it would "
                   "change the picture of the other; it is left as it is");
  }
  return replaceRegularFile(folder.fd, name, named, bytes);
}

}  // namespace velmo_app
