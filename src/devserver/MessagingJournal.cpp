#include "devserver/MessagingJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "devserver/JournalName.h"
#include "devserver/TestGate.h"
#include "platform/fs/FileManager.h"
#include "platform/runtime/Console.h"

namespace devserver {

namespace {

constexpr const char* kWhat = "the development server's messaging journal";

void syncFolderOf(const std::filesystem::path& file) {
  const int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  ::fsync(folder);
  ::close(folder);
}

std::atomic<bool> syncing{true};

TestGate<uint64_t, bool&>& syncedGate() {
  static auto* gate = new TestGate<uint64_t, bool&>;
  return *gate;
}

}  // namespace

MessagingJournal::MessagingJournal(std::filesystem::path file) : file_(std::move(file)) { open(); }

MessagingJournal::~MessagingJournal() {
  if (fd_ >= 0) ::close(fd_);
}

void MessagingJournal::open() {
  std::lock_guard syncLock(syncMutex_);
  if (fd_ >= 0) ::close(fd_);
  size_ = 0;
  torn_ = false;
  const bool made = platform::fs::entryKind(file_) == platform::fs::EntryKind::None;
  fd_ = platform::fs::openOwnFileForWriting(file_, platform::fs::OwnFileWrite::AppendAndRead,
                                            platform::fs::MissingFolders::Make, kWhat);
  struct stat info {};
  if (fd_ >= 0 && ::fstat(fd_, &info) == 0) {
    size_ = static_cast<size_t>(info.st_size);
    // A new journal's name is on the disk before any line in it is confirmed.
    if (made) syncFolderOf(file_);
  } else if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // Every line so far is on the disk: in the file now opened, written whole and flushed, or in the file it was
  // folded into. What a sync of the file before finds no longer counts.
  startedAgainLocked();
}

void MessagingJournal::startedAgainLocked() {
  appended_.bytes = size_;
  ++appended_.file;
  synced_ = appended_;
  refused_ = false;
  syncDone_.notify_all();
}

bool MessagingJournal::append(std::string_view line) {
  {
    std::lock_guard syncLock(syncMutex_);
    if (refused_) return false;
  }
  if (fd_ < 0 || torn_ || line.size() > kMaxBytes - std::min(size_, kMaxBytes)) return false;
  const size_t before = size_;
  for (size_t written = 0; written < line.size();) {
    const ssize_t n = ::write(fd_, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Nothing of a line that is not whole stays: the next line would be read as part of it.
      if (written > 0 && ::ftruncate(fd_, static_cast<off_t>(before)) != 0) {
        platform::consoleLog("%s could not be written or taken back; nothing more is kept until it starts again",
                             kWhat);
        torn_ = true;
      }
      return false;
    }
    written += static_cast<size_t>(n);
  }
  size_ += line.size();
  if (stillNamed()) {
    std::lock_guard syncLock(syncMutex_);
    ++appended_.count;
    appended_.bytes = size_;
    return true;
  }
  // The line went into a file the next launch would not read: the journal is written again where it reads.
  std::string held;
  if (readHeld(held) && writeAtItsName(held)) {
    platform::consoleLog("%s was no longer at its name; it is written there again with all it held", kWhat);
    // This line too is in the file written whole and flushed.
    std::lock_guard syncLock(syncMutex_);
    ++appended_.count;
    synced_ = appended_;
    return true;
  }
  // Not confirmed, so not kept either: a later journal written from this one holds no line that was refused.
  if (::ftruncate(fd_, static_cast<off_t>(before)) != 0) torn_ = true;
  size_ = before;
  platform::consoleLog("%s is no longer at its name and could not be written there again; what comes is refused",
                       kWhat);
  return false;
}

bool MessagingJournal::restart(std::string_view lines) {
  // Nothing came since the file's last write (as at every stop, and on most folds): the journal is emptied where it
  // is, while it is still the file at its name, rather than replaced by an empty one written and flushed to the disk
  // first, which a stop would wait for. The file holding all of it was flushed before this, as then.
  std::unique_lock syncLock(syncMutex_);
  if (lines.empty() && !torn_ && !refused_ && stillNamed() && ::ftruncate(fd_, 0) == 0) {
    size_ = 0;
    startedAgainLocked();
    return true;
  }
  syncLock.unlock();
  return writeAtItsName(lines);
}

uint64_t MessagingJournal::appended() const {
  std::lock_guard syncLock(syncMutex_);
  return appended_.count;
}

MessagingJournal::Point MessagingJournal::point() const {
  std::lock_guard syncLock(syncMutex_);
  return appended_;
}

bool MessagingJournal::syncThrough(uint64_t count) {
  std::unique_lock lock(syncMutex_);
  if (!syncing) synced_ = appended_;
  for (;;) {
    if (synced_.count >= count) return true;
    if (refused_) return false;
    if (!syncing_) break;
    syncDone_.wait(lock);
  }
  // This thread syncs for every line appended by now, its own and those of the threads that wait meanwhile.
  syncing_ = true;
  const Point covers = appended_;
  const int fd = fd_ >= 0 ? ::dup(fd_) : -1;
  lock.unlock();
  bool flushed = fd >= 0;
  while (flushed && ::fdatasync(fd) != 0) {
    if (errno == EINTR) continue;
    flushed = false;
  }
  if (fd >= 0) ::close(fd);
  syncedGate().pass(covers.count, flushed);
  lock.lock();
  syncing_ = false;
  // A journal started again meanwhile holds every line this sync was for, written and flushed whole.
  if (covers.file == synced_.file && covers.count > synced_.count) {
    if (flushed) {
      synced_ = covers;
    } else {
      refused_ = true;
      platform::consoleLog("%s could not be flushed to the disk; nothing more is kept until it starts again", kWhat);
    }
  }
  syncDone_.notify_all();
  return synced_.count >= count;
}

void MessagingJournal::keptThrough(Point point) {
  std::lock_guard syncLock(syncMutex_);
  if (point.file != synced_.file || point.count <= synced_.count) return;
  synced_ = point;
  syncDone_.notify_all();
}

uint64_t MessagingJournal::synced() const {
  std::lock_guard syncLock(syncMutex_);
  return synced_.count;
}

uint64_t MessagingJournal::refusedAfter() const {
  std::lock_guard syncLock(syncMutex_);
  return refused_ ? synced_.count : kNoneRefused;
}

void MessagingJournal::takeBackRefused() {
  std::lock_guard syncLock(syncMutex_);
  if (!refused_ || fd_ < 0 || size_ <= synced_.bytes) return;
  if (::ftruncate(fd_, static_cast<off_t>(synced_.bytes)) == 0) {
    size_ = synced_.bytes;
    appended_.bytes = size_;
  } else {
    platform::consoleLog("%s could not be cut back to the lines on the disk", kWhat);
  }
}

void MessagingJournal::setSyncing(bool on) { syncing = on; }

void MessagingJournal::setSyncedGate(std::function<void(uint64_t appended, bool& flushed)> gate) {
  syncedGate().set(std::move(gate));
}

bool MessagingJournal::stillNamed() const { return heldAtItsName(fd_, file_); }

bool MessagingJournal::writeAtItsName(std::string_view bytes) {
  if (!rewriteAtItsName(fd_, file_, bytes, kWhat)) return false;
  // The descriptor held names the journal that was replaced.
  open();
  return fd_ >= 0 && size_ == bytes.size();
}

bool MessagingJournal::readHeld(std::string& bytes) const {
  bytes.resize(size_);
  for (size_t read = 0; read < size_;) {
    const ssize_t n = ::pread(fd_, bytes.data() + read, size_ - read, static_cast<off_t>(read));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    read += static_cast<size_t>(n);
  }
  return true;
}

std::vector<std::string> MessagingJournal::read(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  if (platform::fs::setAsideIfNotAFile(file, kWhat)) return lines;
  std::string bytes;
  const auto error = platform::fs::readOwnFileWithin(file, kMaxBytes, bytes);
  // A journal there but not read is kept aside, never started again over what it holds.
  const bool unread = error == platform::fs::BoundedReadError::Unreadable &&
                      platform::fs::entryKind(file) != platform::fs::EntryKind::None;
  if (error == platform::fs::BoundedReadError::TooLarge || unread) {
    const auto aside = platform::fs::keepDamaged(file);
    platform::consoleLog("%s %s; %s%s", kWhat, unread ? "could not be read" : "is larger than it is written",
                         aside ? "kept as " : "could not be moved aside", aside ? aside->filename().c_str() : "");
  }
  if (error != platform::fs::BoundedReadError::None) return lines;
  // Only lines that end: the part after the last newline is an append the program did not finish.
  for (size_t start = 0, end = bytes.find('\n'); end != std::string::npos;
       start = end + 1, end = bytes.find('\n', start)) {
    lines.emplace_back(bytes, start, end - start);
  }
  return lines;
}

}  // namespace devserver
