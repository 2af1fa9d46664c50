#pragma once

#include <cstdarg>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The system console of the app's diagnostics: one line per message, with no levels, to standard error and,
// once given one, to a log file, control characters escaped (terminal::printable). Tests capture the lines, as
// written, instead. Any thread.
class Console {
 public:
  Console() = default;
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void write(std::string_view line);

  // Lines are appended to `path` from now on (made owner-only, opened as fs::openOwnFileForWriting opens the app's
  // files: a link, a FIFO or a folder in its place is kept aside); false, and no file, when it cannot be opened.
  bool setFile(const std::filesystem::path& path);
  // Whether lines also go to standard error (they do at first).
  void setEchoToStandardError(bool echo);

  // While capturing, lines are kept instead of written out.
  void startCapture();
  void stopCapture();
  std::vector<std::string> captured() const;

 private:
  mutable std::mutex mutex_;
  bool capturing_ = false;
  bool echo_ = true;
  int fd_ = -1;
  std::vector<std::string> lines_;
};

// Writes a printf-style message to the current Process's console (standard error when there is none).
void consoleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void consoleLogV(const char* format, va_list args);

}  // namespace platform
