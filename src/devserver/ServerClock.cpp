#include "devserver/ServerClock.h"

#include <mutex>
#include <utility>

namespace devserver {

namespace {

struct SetClock {
  std::mutex mutex;
  std::function<ServerTime()> clock;
};

SetClock& setClock() {
  static SetClock* const set = new SetClock;  // never destroyed: servers of other threads may read it at exit
  return *set;
}

}  // namespace

ServerTime serverNow() {
  auto& set = setClock();
  std::lock_guard lock(set.mutex);
  return set.clock ? set.clock() : std::chrono::steady_clock::now();
}

void setServerClock(std::function<ServerTime()> clock) {
  auto& set = setClock();
  std::lock_guard lock(set.mutex);
  set.clock = std::move(clock);
}

}  // namespace devserver
