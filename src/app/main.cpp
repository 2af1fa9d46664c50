#include <malloc.h>

#include "app/Program.h"

int main(int argc, char** argv) {
  // Pictures are large and short-lived (decoded, scaled, blurred). A fixed threshold maps each block past it on
  // its own and hands it back when freed; glibc would otherwise raise the threshold after the first such free and
  // keep the next ones in a heap that stays as large as its busiest moment.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // The app's few threads allocate little and seldom at once; an arena of their own each would keep its own free
  // memory resident beside the others'.
  mallopt(M_ARENA_MAX, 1);
  return velmo_app::runVelmo(argc, argv);
}
