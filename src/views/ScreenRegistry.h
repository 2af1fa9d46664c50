#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform {
class Process;
}

// Screens made by their class name, as the tab table names them. Each screen library registers its screens
// at start-up, so the shell can make screens of the libraries above it. One per Process. Main thread.
class ScreenRegistry {
 public:
  using Factory = std::function<std::shared_ptr<ui::ViewController>()>;

  static ScreenRegistry& shared();

  void add(std::string className, Factory factory);
  // A new screen of that class; null for a name nobody registered.
  std::shared_ptr<ui::ViewController> make(std::string_view className) const;
  bool knows(std::string_view className) const;
  // Every registered class name, in alphabetical order.
  std::vector<std::string> classNames() const;

 private:
  friend class platform::Process;
  ScreenRegistry() = default;
  std::map<std::string, Factory, std::less<>> factories_;
};
