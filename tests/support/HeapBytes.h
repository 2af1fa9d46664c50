// What the process's heap holds, for tests that bound what a server keeps.
#pragma once

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace velmo_test {

// The bytes the process's heap holds now: under AddressSanitizer its own count of live allocations (freed memory
// it keeps aside is not counted), elsewhere the allocator's.
inline long heapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<long>(info.uordblks + info.hblkhd);
#endif
}

}  // namespace velmo_test
