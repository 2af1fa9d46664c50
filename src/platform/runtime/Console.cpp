#include "platform/runtime/Console.h"

#include <unistd.h>

#include <cstdio>

#include "platform/fs/FileManager.h"
#include "platform/runtime/Process.h"
#include "platform/text/TerminalText.h"

namespace platform {

Console::~Console() {
  if (fd_ >= 0) ::close(fd_);
}

void Console::write(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (capturing_) {
    lines_.emplace_back(line);
    return;
  }
  // Lines carry what servers and peers sent (addresses, replies, names): written out, their control characters
  // are escaped, so a message cannot act on the terminal that shows the log or split a line in two.
  const std::string shown = terminal::printable(line);
  if (fd_ >= 0) {
    std::string record = shown;
    record += '\n';
    // One write per line keeps lines whole; a full disk loses diagnostics, never the app's work.
    const ssize_t written = ::write(fd_, record.data(), record.size());
    (void)written;
  }
  if (echo_) std::fprintf(stderr, "%s\n", shown.c_str());
}

bool Console::setFile(const std::filesystem::path& path) {
  // Opened as the app's own files are: never through a link, never waiting on a FIFO (which would hold the launch
  // until a reader came), and owner-only whatever mode an older build left it with, since the log holds addresses.
  // Whatever stands in its place is kept aside and a new log begun; the line saying so goes out before the lock.
  const int fd =
      fs::openOwnFileForWriting(path, fs::OwnFileWrite::Append, fs::MissingFolders::Leave, "the console log");
  std::lock_guard lock(mutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return fd >= 0;
}

void Console::setEchoToStandardError(bool echo) {
  std::lock_guard lock(mutex_);
  echo_ = echo;
}

void Console::startCapture() {
  std::lock_guard lock(mutex_);
  capturing_ = true;
  lines_.clear();
}

void Console::stopCapture() {
  std::lock_guard lock(mutex_);
  capturing_ = false;
}

std::vector<std::string> Console::captured() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

void consoleLogV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string line(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  if (size > 0) std::vsnprintf(line.data(), line.size() + 1, format, args);
  if (Process* process = Process::currentOrNull()) {
    process->console().write(line);
  } else {
    std::fprintf(stderr, "%s\n", terminal::printable(line).c_str());
  }
}

void consoleLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  consoleLogV(format, args);
  va_end(args);
}

}  // namespace platform
