#include "app/HomeClock.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>

#include "platform/fs/FileManager.h"
#include "platform/runtime/Console.h"

namespace velmo_app {

namespace {

constexpr const char* kMarkFile = ".velmo-clock";
// 2000-01-01 and 2200-01-01, 00:00 UTC: a moment of either clock, and always thirteen digits.
constexpr int64_t kEarliest = 946'684'800'000;
constexpr int64_t kLatest = 7'258'118'400'000;
constexpr size_t kMarkBytes = 14;  // thirteen digits and a line's end

// The mark's moment, in milliseconds since 1970; none for anything but the thirteen digits and the line's end it
// is written as, in range.
std::optional<int64_t> markOf(const std::string& text) {
  if (text.size() != kMarkBytes || text.back() != '\n') return std::nullopt;
  int64_t milliseconds = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    milliseconds = milliseconds * 10 + (text[i] - '0');
  }
  if (milliseconds < kEarliest || milliseconds >= kLatest) return std::nullopt;
  return milliseconds;
}

int openMark(const std::filesystem::path& path) {
  return platform::fs::openOwnFileForWriting(path, platform::fs::OwnFileWrite::InPlace,
                                             platform::fs::MissingFolders::Leave, "the home's clock");
}

}  // namespace

HomeClock::~HomeClock() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<platform::WallTime> HomeClock::open(const std::filesystem::path& home) {
  const auto path = home / kMarkFile;
  fd_ = openMark(path);
  if (fd_ < 0) {
    platform::consoleLog("the home's clock %s cannot be opened: %s; this run starts its clock as on a fresh home",
                         kMarkFile, std::error_code(errno, std::generic_category()).message().c_str());
    return std::nullopt;
  }
  // One byte past the mark's length tells a longer file.
  std::string text(kMarkBytes + 1, '\0');
  ssize_t got;
  do {
    got = ::pread(fd_, text.data(), text.size(), 0);
  } while (got < 0 && errno == EINTR);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  if (text.empty()) return std::nullopt;
  if (const auto milliseconds = markOf(text)) {
    keptMilliseconds_ = *milliseconds;
    return platform::WallTime(std::chrono::duration_cast<platform::WallTime::duration>(
        std::chrono::milliseconds(*milliseconds)));
  }
  // Nothing the program wrote: kept aside whole for whoever wants to see it, and a new mark made.
  ::close(fd_);
  const auto kept = platform::fs::keepDamaged(path);
  platform::consoleLog("the home's clock %s holds no moment; %s%s, this run starts its clock as on a fresh home",
                       kMarkFile, kept ? "kept as " : "could not be moved aside",
                       kept ? kept->filename().c_str() : "");
  fd_ = kept ? openMark(path) : -1;
  return std::nullopt;
}

void HomeClock::keep(platform::WallTime moment) {
  const int64_t milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
  if (fd_ < 0 || milliseconds <= keptMilliseconds_ || milliseconds < kEarliest || milliseconds >= kLatest) return;
  const std::string text = std::to_string(milliseconds) + "\n";
  ssize_t written;
  do {
    written = ::pwrite(fd_, text.data(), text.size(), 0);
  } while (written < 0 && errno == EINTR);
  if (written != static_cast<ssize_t>(text.size())) {
    platform::consoleLog("the home's clock %s could not be written: %s", kMarkFile,
                         std::error_code(written < 0 ? errno : ENOSPC, std::generic_category()).message().c_str());
    return;
  }
  keptMilliseconds_ = milliseconds;
}

platform::WallTime firstMomentAfter(platform::WallTime latest) {
  return std::chrono::floor<std::chrono::seconds>(latest) + std::chrono::seconds(1);
}

}  // namespace velmo_app
