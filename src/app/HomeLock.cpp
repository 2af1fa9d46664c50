#include "app/HomeLock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/FileManager.h"

namespace velmo_app {

HomeLock::~HomeLock() {
  if (fd_ >= 0) ::close(fd_);
}

HomeLock::Outcome HomeLock::take(const std::filesystem::path& home) {
  if (fd_ >= 0) return Outcome::Taken;
  // Opened as the app's own files are: never through a link, never waiting on a FIFO, owner-only; whatever else
  // stands there is kept aside. Nothing is written in it: the lock is all it is for.
  const int fd = platform::fs::openOwnFileForWriting(home / ".velmo-lock", platform::fs::OwnFileWrite::Append,
                                                     platform::fs::MissingFolders::Leave, "the home's lock");
  if (fd < 0) return Outcome::Unusable;
  // flock rather than fcntl's locks: it belongs to this open file, so a second program in the same process (as
  // tests run them) is refused as another process is, and it goes when the descriptor closes.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(fd);
    errno = error;
    return error == EWOULDBLOCK ? Outcome::InUse : Outcome::Unusable;
  }
  fd_ = fd;
  return Outcome::Taken;
}

}  // namespace velmo_app
