#include "platform/runtime/Console.h"

#include <cstdio>

#include "platform/runtime/Process.h"

namespace platform {

void Console::write(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (capturing_) {
    lines_.emplace_back(line);
    return;
  }
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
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
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

void consoleLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  consoleLogV(format, args);
  va_end(args);
}

}  // namespace platform
