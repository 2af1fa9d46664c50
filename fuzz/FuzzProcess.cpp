/*
 * Gives every fuzz input the same TestProcess, built on first call.
 */
#include "FuzzProcess.h"

namespace velmo_fuzz {

velmo_test::TestProcess& process() {
  // A function-local static, so later calls reuse this one until exit.
  static velmo_test::TestProcess app;
  return app;
}

}  // namespace velmo_fuzz
