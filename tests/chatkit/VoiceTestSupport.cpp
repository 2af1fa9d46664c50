/*
 * Writes test files into a process container and drains the main queue and background work in
 * bounded rounds.
 */
#include "chatkit/VoiceTestSupport.h"

#include "platform/fs/FileManager.h"

namespace voice_test {

std::string writeFile(velmo_test::TestProcess& app, const std::string& name, const std::string& bytes) {
  const auto path = app.container() / name;
  EXPECT_TRUE(platform::fs::writeFileAtomically(path, bytes));
  return path.string();
}

void settle(velmo_test::TestProcess& app) {
  // Ends once a round runs nothing and no background work remains; after 100 rounds it fails.
  for (int round = 0; round < 100; ++round) {
    app.process().waitForBackgroundWork();
    const size_t ran = app.runUntilIdle();
    if (ran == 0 && !app.process().hasBackgroundWork()) return;
  }
  ADD_FAILURE() << "the queues did not settle";
}

}  // namespace voice_test
