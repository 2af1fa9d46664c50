// Two sides of a ratio timed in turn within one run (which goes first alternates), so that a busy machine slows
// both alike.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace bench_support {

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One side of a ratio: `work` is timed; `prepare` and `reset` run untimed around it.
struct Side {
  std::function<bool()> work;
  std::function<void()> prepare = [] {};
  std::function<void()> reset = [] {};
};

// Median wall seconds of each side over `rounds` rounds, `first`'s then `second`'s; `failed` is set when a side's
// work answers false.
inline std::pair<double, double> interleaved(int rounds, const Side& first, const Side& second, bool& failed) {
  std::vector<double> firstSeconds, secondSeconds;
  auto run = [&failed](const Side& side, std::vector<double>& seconds) {
    side.prepare();
    const auto start = std::chrono::steady_clock::now();
    failed = !side.work() || failed;
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    side.reset();
  };
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      run(first, firstSeconds);
      run(second, secondSeconds);
    } else {
      run(second, secondSeconds);
      run(first, firstSeconds);
    }
  }
  return {median(firstSeconds), median(secondSeconds)};
}

}  // namespace bench_support
