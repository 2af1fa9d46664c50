// The Process the inputs of a target run in.
#pragma once

#include <string_view>

#include "support/TestProcess.h"

namespace velmo_fuzz {

// One Process for the whole run, made on first use: a temporary container, the repository's resources as its
// bundle and the manual clock, so nothing an input does waits on real time. Later calls return the same one.
velmo_test::TestProcess& process();

// The input's bytes as text.
inline std::string_view text(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace velmo_fuzz
