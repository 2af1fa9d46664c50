// Files a test makes unwritable for a while, whoever writes them.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace velmo_test {

// Files and folders made immutable, as a file system that turned read-only after an I/O error behaves: nobody, the
// super-user included, may write them, nor write through a mapping of them. Made writable again at the end.
class Unwritable {
 public:
  explicit Unwritable(const std::vector<std::filesystem::path>& folders) {
    for (const auto& folder : folders) {
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!set(entry.path())) return;
      }
      if (!set(folder)) return;
    }
  }
  ~Unwritable() {
    for (auto it = flagged_.rbegin(); it != flagged_.rend(); ++it) change(*it, false);
  }
  Unwritable(const Unwritable&) = delete;
  Unwritable& operator=(const Unwritable&) = delete;

  // Empty when every file and folder was made immutable; else why not.
  const std::string& refused() const { return refused_; }

 private:
  bool set(const std::filesystem::path& path) {
    if (!change(path, true)) {
      refused_ = path.string() + ": " + std::strerror(errno);
      return false;
    }
    flagged_.push_back(path);
    return true;
  }
  static bool change(const std::filesystem::path& path, bool immutable) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool changed = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (changed) {
      flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      changed = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return changed;
  }

  std::vector<std::filesystem::path> flagged_;
  std::string refused_;
};

}  // namespace velmo_test
