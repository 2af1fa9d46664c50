#include "devserver/PointsJournal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "devserver/JournalName.h"
#include "devserver/TestGate.h"
#include "platform/fs/FileManager.h"
#include "platform/runtime/Console.h"

namespace devserver {

namespace {

constexpr const char* kPointsJournalWhat = "the development server's points journal";

TestGate<const std::string&>& syncGate() {
  static auto* gate = new TestGate<const std::string&>;
  return *gate;
}

}  // namespace

PointsJournal::PointsJournal(std::filesystem::path file, std::mutex& changes)
    : file_(std::move(file)), changes_(changes) {
  open();
  durableBytes_ = size_;
}

PointsJournal::~PointsJournal() {
  if (fd_ >= 0) ::close(fd_);
}

void PointsJournal::open() {
  if (fd_ >= 0) ::close(fd_);
  size_ = 0;
  torn_ = false;
  fd_ = platform::fs::openOwnFileForWriting(file_, platform::fs::OwnFileWrite::AppendAndRead,
                                            platform::fs::MissingFolders::Make, kPointsJournalWhat);
  struct stat info {};
  if (fd_ >= 0 && ::fstat(fd_, &info) == 0) {
    size_ = static_cast<size_t>(info.st_size);
    // A last line a kill cut short is cut off before anything follows it, which would be read as part of it.
    std::string held;
    if (size_ > 0 && size_ <= kMaxBytes && readHeld(0, held) && held.back() != '\n') {
      const size_t whole = held.rfind('\n') == std::string::npos ? 0 : held.rfind('\n') + 1;
      if (::ftruncate(fd_, static_cast<off_t>(whole)) == 0) size_ = whole;
    }
  } else if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

size_t PointsJournal::size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

std::optional<uint64_t> PointsJournal::append(std::string_view line, Undo undo) {
  std::lock_guard lock(mutex_);
  if (fd_ < 0 || torn_ || line.size() + 1 > kMaxBytes - std::min(size_, kMaxBytes)) return std::nullopt;
  std::string whole(line);
  whole += '\n';
  const size_t before = size_;
  for (size_t written = 0; written < whole.size();) {
    const ssize_t n = ::write(fd_, whole.data() + written, whole.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Nothing of a line that is not whole stays: the next line would be read as part of it.
      if (written > 0 && ::ftruncate(fd_, static_cast<off_t>(before)) != 0) {
        platform::consoleLog("%s could not be written or taken back; nothing more is kept until it starts again",
                             kPointsJournalWhat);
        torn_ = true;
      }
      return std::nullopt;
    }
    written += static_cast<size_t>(n);
  }
  size_ += whole.size();
  if (!stillNamed()) {
    // The line went into a file the next launch would not read: the journal is written again where it reads.
    std::string held;
    if (!readHeld(0, held) || !writeAtItsName(held)) {
      if (::ftruncate(fd_, static_cast<off_t>(before)) != 0) torn_ = true;
      size_ = before;
      platform::consoleLog("%s is no longer at its name and could not be written there again; the point is refused",
                           kPointsJournalWhat);
      return std::nullopt;
    }
    platform::consoleLog("%s was no longer at its name; it is written there again with all it held", kPointsJournalWhat);
    // Written whole and flushed: every line so far is on the disk.
    durable_ = appended_ + 1;
    durableBytes_ = size_;
    pending_.clear();
    return ++appended_;
  }
  pending_.emplace(++appended_, Pending{size_, std::move(undo)});
  return appended_;
}

uint64_t PointsJournal::newestTicket() const {
  std::lock_guard lock(mutex_);
  return appended_;
}

uint64_t PointsJournal::takeBacks() const {
  std::lock_guard lock(mutex_);
  return takeBacks_;
}

bool PointsJournal::sync(uint64_t ticket, bool own) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (const auto refused = refused_.find(ticket); refused != refused_.end()) {
      if (own) refused_.erase(refused);
      return false;
    }
    if (ticket <= durable_) return true;
    if (!syncing_) break;
    changed_.wait(lock);
  }
  // This request asks the disk for every line appended by now: those that come while it waits are asked for by
  // the next, together.
  syncing_ = true;
  const uint64_t target = appended_;
  const size_t targetBytes = size_;
  const int held = ::dup(fd_);
  lock.unlock();
  syncGate().pass(file_.filename().string());
  const bool kept = held >= 0 && ::fdatasync(held) == 0;
  if (held >= 0) ::close(held);
  if (kept) {
    lock.lock();
    if (target > durable_) {
      durable_ = target;
      durableBytes_ = targetBytes;
      pending_.erase(pending_.begin(), pending_.upper_bound(target));
    }
  } else {
    platform::consoleLog("%s could not be flushed to the disk; the points since its last flush are refused", kPointsJournalWhat);
    std::lock_guard changes(changes_);
    lock.lock();
    // Unless the journal was started again meanwhile, holding these lines on the disk.
    if (target > durable_) takeBackUnsynced(lock);
  }
  syncing_ = false;
  changed_.notify_all();
  lock.unlock();
  return sync(ticket, own);
}

void PointsJournal::takeBackUnsynced(std::unique_lock<std::mutex>& lock) {
  ++takeBacks_;
  if (fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(durableBytes_)) != 0) torn_ = true;
  size_ = durableBytes_;
  std::map<uint64_t, Pending> undone = std::move(pending_);
  pending_.clear();
  for (const auto& [ticket, line] : undone) refused_.insert(ticket);
  // Without the journal's own lock: an undo touches only the state.
  lock.unlock();
  for (auto line = undone.rbegin(); line != undone.rend(); ++line) {
    if (line->second.undo) line->second.undo();
  }
  lock.lock();
}

bool PointsJournal::dropThrough(size_t bytes) {
  std::lock_guard lock(mutex_);
  if (fd_ < 0 || bytes > size_) return false;
  std::string after;
  if (bytes < size_ && !readHeld(bytes, after)) return false;
  // Nothing came after the lines written into the file: the journal is emptied where it is; lost in a crash, its
  // lines are those the file holds, which the next launch passes over.
  const bool emptied = after.empty() && !torn_ && stillNamed() && ::ftruncate(fd_, 0) == 0;
  if (emptied) {
    size_ = 0;
  } else if (!writeAtItsName(after)) {
    return false;
  }
  durable_ = appended_;
  durableBytes_ = size_;
  pending_.clear();
  changed_.notify_all();
  return true;
}

bool PointsJournal::stillNamed() const { return heldAtItsName(fd_, file_); }

bool PointsJournal::writeAtItsName(std::string_view bytes) {
  if (!rewriteAtItsName(fd_, file_, bytes, kPointsJournalWhat)) return false;
  // The descriptor held names the journal that was replaced.
  open();
  return fd_ >= 0 && size_ == bytes.size();
}

bool PointsJournal::readHeld(size_t from, std::string& bytes) const {
  bytes.resize(size_ - from);
  for (size_t read = 0; read < bytes.size();) {
    const ssize_t n = ::pread(fd_, bytes.data() + read, bytes.size() - read, static_cast<off_t>(from + read));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    read += static_cast<size_t>(n);
  }
  return true;
}

std::optional<std::vector<std::string>> PointsJournal::read(const std::filesystem::path& file) {
  if (platform::fs::setAsideIfNotAFile(file, kPointsJournalWhat)) return std::nullopt;
  std::string bytes;
  const auto error = platform::fs::readOwnFileWithin(file, kMaxBytes, bytes);
  const bool missing = error == platform::fs::BoundedReadError::Unreadable &&
                       platform::fs::entryKind(file) == platform::fs::EntryKind::None;
  if (missing) return std::vector<std::string>();
  if (error != platform::fs::BoundedReadError::None) {
    // A journal there but not read is kept aside, never started again over what it holds.
    const auto aside = platform::fs::keepDamaged(file);
    platform::consoleLog("%s %s; %s%s", kPointsJournalWhat,
                         error == platform::fs::BoundedReadError::TooLarge ? "is larger than it is written"
                                                                           : "could not be read",
                         aside ? "kept as " : "could not be moved aside", aside ? aside->filename().c_str() : "");
    return std::nullopt;
  }
  std::vector<std::string> lines;
  // Only lines that end: the part after the last newline is an append the program did not finish.
  for (size_t start = 0, end = bytes.find('\n'); end != std::string::npos;
       start = end + 1, end = bytes.find('\n', start)) {
    lines.emplace_back(bytes, start, end - start);
  }
  return lines;
}

void PointsJournal::setSyncGate(std::function<void(const std::string& name)> gate) {
  syncGate().set(std::move(gate));
}

}  // namespace devserver
