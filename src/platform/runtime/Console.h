#pragma once

#include <cstdarg>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The system console of the app's diagnostics: one line per message, to standard error, with no levels and
// no files. Tests capture the lines instead. Any thread.
class Console {
 public:
  void write(std::string_view line);

  // While capturing, lines are kept instead of written out.
  void startCapture();
  void stopCapture();
  std::vector<std::string> captured() const;

 private:
  mutable std::mutex mutex_;
  bool capturing_ = false;
  std::vector<std::string> lines_;
};

// Writes a printf-style message to the current Process's console (standard error when there is none).
void consoleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void consoleLogV(const char* format, va_list args);

}  // namespace platform
