// The latest moment of the phone's calendar a home has seen, kept in the home's ".velmo-clock": what the app and
// its development server keep there (chat messages, the demo world, notices, points, the messaging service's
// journal) is dated by the run's clock, so a run on that home starts its clock after that moment, whichever clock
// the earlier runs were on. Without it a run on the manual clock, which starts at its fixed morning, would date
// what it says before what a run on the real clock (or a manual run that went on further) said there, and show
// that run's dates in the phone's future. Main thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/runtime/Clock.h"

namespace velmo_app {

class HomeClock {
 public:
  HomeClock() = default;
  ~HomeClock();
  HomeClock(const HomeClock&) = delete;
  HomeClock& operator=(const HomeClock&) = delete;

  // Opens the home's mark, made when missing, and reads it: the latest moment the home has seen; none on a home
  // that has seen none, or whose mark cannot be opened or read (set aside then, with a console line).
  std::optional<platform::WallTime> open(const std::filesystem::path& home);
  // Keeps `moment` as the latest the home has seen, when it is later than the kept one. It is written in place,
  // without waiting for the disk: a run killed after it is still after it, as the chat store's writes are.
  void keep(platform::WallTime moment);

 private:
  int fd_ = -1;
  int64_t keptMilliseconds_ = 0;
};

// The moment a run on a home that has seen `latest` starts its clock at, at the earliest: the next whole second,
// so that nothing the run dates shares a second with what the home holds.
platform::WallTime firstMomentAfter(platform::WallTime latest);

}  // namespace velmo_app
