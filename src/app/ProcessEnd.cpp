// How `velmo` ends once the app has ended.
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/Program.h"

namespace velmo_app {

void endProcessAtOnce(int status) {
  std::cout.flush();
  std::cerr.flush();
  // Only what the program writes: standard input's lock stays with the terminal's reader thread for as long as
  // it waits for a line that never comes, and flushing every stream (std::fflush(nullptr)) would wait with it.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace velmo_app
