#include <malloc.h>
#include <signal.h>

#include "app/Program.h"

int main(int argc, char** argv) {
  // A file-size limit (`ulimit -f`) is a full disk that comes sooner: a write past it fails, and each kept write is
  // refused in words as on a full disk, rather than the signal the system sends with the failure ending the app.
  // Set first, before any thread starts or anything is written.
  ::signal(SIGXFSZ, SIG_IGN);
  // Pictures are large and short-lived (decoded, scaled, blurred). A fixed threshold maps each block past it on
  // its own and hands it back when freed; glibc would otherwise raise the threshold after the first such free and
  // keep the next ones in a heap that stays as large as its busiest moment.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // The app's few threads allocate little and seldom at once; an arena of their own each would keep its own free
  // memory resident beside the others'.
  mallopt(M_ARENA_MAX, 1);
  const int status = velmo_app::runVelmo(argc, argv);
#if !defined(__SANITIZE_ADDRESS__)
  // The app has ended: its Process is torn down and its stores are closed. What would run now are the shared
  // libraries' finalisers, which only free memory of a process that is going away, and fault in pages of each
  // library to do so (about a megabyte, the largest the process ever is). A phone ends an app the same way.
  // Sanitizer builds end normally, so that the leak check runs.
  velmo_app::endProcessAtOnce(status);
#else
  return status;
#endif
}
