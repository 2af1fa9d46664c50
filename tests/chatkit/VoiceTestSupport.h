// What the voice tests share: files written on the spot, and a way to let the recorder's queue and the main
// queue settle between steps of the manual clock.
#pragma once

#include <cstdint>
#include <string>

#include "support/TestProcess.h"

namespace voice_test {

// Writes `bytes` to `name` in the container and answers the path.
std::string writeFile(velmo_test::TestProcess& app, const std::string& name, const std::string& bytes);
// Runs the main queue and the background work it and they start until neither has anything left.
void settle(velmo_test::TestProcess& app);

}  // namespace voice_test
