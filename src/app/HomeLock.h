// One program at a time on a home. Two `velmo` on one home would each hold the app's stores and the development
// server's kept world in memory and write them whole over each other's, losing what the other did, which a phone,
// running one app on its container, never does. A program holds an advisory lock on the home's ".velmo-lock" for
// as long as it runs; the system lets go of it however the program ends, kill -9 included, so none is left stale.
// Main thread.
#pragma once

#include <filesystem>

namespace velmo_app {

class HomeLock {
 public:
  enum class Outcome { Taken, InUse, Unusable };

  HomeLock() = default;
  ~HomeLock();
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;

  // Takes the home for this program, at once or not at all: InUse when another program has it, Unusable (errno
  // saying why) when the lock file cannot be opened.
  Outcome take(const std::filesystem::path& home);

 private:
  int fd_ = -1;
};

}  // namespace velmo_app
