// What the process's heap holds, for tests that bound what a server keeps.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
size_t __sanitizer_get_current_allocated_bytes();
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t), void (*)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}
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

#if defined(__SANITIZE_ADDRESS__)
namespace heap_blocks {
// The block glibc's allocator makes for `bytes` asked: with the word where it keeps its size, rounded up to 16 bytes
// and 32 at the least, or, from 128 KB on, pages of their own.
constexpr long blockOf(size_t bytes) {
  if (bytes >= (size_t{128} << 10)) return static_cast<long>((bytes + 2 * sizeof(size_t) + 4095) & ~size_t{4095});
  return static_cast<long>(std::max<size_t>(32, (bytes + sizeof(size_t) + 15) & ~size_t{15}));
}
inline std::atomic<long> held{0};
inline void allocated(const volatile void*, size_t bytes) { held += blockOf(bytes); }
inline void freed(const volatile void* block) {
  if (block) held -= blockOf(__sanitizer_get_allocated_size(block));
}
}  // namespace heap_blocks
#endif

// The bytes the heap holds now as an optimised build's allocator (glibc's) holds them, blocks and their sizes'
// words: that allocator's own count, and under AddressSanitizer, which counts only the bytes asked, the block glibc
// would make for each allocation (counted from the first call on: compare two calls, made while the heap's older
// blocks stay). What a bound on what a server holds must hold to in the program people run.
inline long allocatorBytes() {
#if defined(__SANITIZE_ADDRESS__)
  static const bool counting = __sanitizer_install_malloc_and_free_hooks(heap_blocks::allocated, heap_blocks::freed);
  // A process may set only a few such hooks; without one there is nothing this counts.
  if (!counting) std::abort();
  return heap_blocks::held.load();
#else
  return heapBytes();
#endif
}

}  // namespace velmo_test
