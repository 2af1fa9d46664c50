// The general pasteboard, one per Process: the text last copied. Main thread.
#pragma once

#include <optional>
#include <string>

namespace platform {
class Process;
}

namespace ui {

class Pasteboard {
 public:
  static Pasteboard& general();

  // None until something is copied.
  const std::optional<std::string>& string() const { return string_; }
  void setString(std::optional<std::string> text) { string_ = std::move(text); }

 private:
  friend class platform::Process;
  Pasteboard() = default;
  std::optional<std::string> string_;
};

}  // namespace ui
