#include "devserver/ServerClock.h"

#include "platform/runtime/Process.h"

namespace devserver {

ServerTime serverNow() {
  // The server's threads belong to no Process of their own: they read the one the program runs.
  platform::Process* process = platform::Process::currentOrNull();
  return process ? process->clock().now() : std::chrono::steady_clock::now();
}

}  // namespace devserver
