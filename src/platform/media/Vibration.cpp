/*
 * Counts each buzz atomically in the current Process's own Vibration singleton and writes one line
 * to that Process's console.
 */
#include "platform/media/Vibration.h"

#include "platform/runtime/Process.h"

namespace platform::media {

void Vibration::vibrate() {
  auto& process = Process::current();
  process.singleton<Vibration>().count_.fetch_add(1);
  process.console().write("vibrate");
}

uint64_t Vibration::count() { return Process::current().singleton<Vibration>().count_.load(); }

}  // namespace platform::media
