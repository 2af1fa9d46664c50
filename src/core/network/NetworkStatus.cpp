/*
 * Both accessors reach the one process-wide NetworkStatus instance and load from or store to its
 * atomic integer.
 */
#include "core/network/NetworkStatus.h"

#include "platform/runtime/Process.h"

// A lock-free read, so callers on any thread get the last value stored.
int NetworkStatus::current() { return platform::Process::current().singleton<NetworkStatus>().status_.load(); }

void NetworkStatus::set(int status) { platform::Process::current().singleton<NetworkStatus>().status_.store(status); }
