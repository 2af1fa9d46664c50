// The development server's tests run it under the allocator as `velmo` sets it up (src/app/main.cpp), from before
// any thread starts: what a test weighs of the heap or of resident memory in an optimised build is then what the
// program holds. Past a fixed threshold each block is mapped on its own and handed back when freed, and all threads
// share one arena; under glibc's own settings, 32 answering threads kept up to 45 MB freed in arenas of their own.
#include <malloc.h>

namespace {

const bool theProgramsAllocator = [] {
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_ARENA_MAX, 1);
  return true;
}();

}  // namespace
