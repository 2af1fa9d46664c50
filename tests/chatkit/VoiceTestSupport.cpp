#include "chatkit/VoiceTestSupport.h"

#include <cmath>

#include "platform/fs/FileManager.h"

namespace voice_test {
namespace {

std::string le(uint64_t value, int width) {
  std::string out;
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

}  // namespace

std::string toneWav(double seconds) {
  const auto frames = static_cast<uint32_t>(std::lround(seconds * 8000));
  std::string data;
  for (uint32_t n = 0; n < frames; ++n) {
    data +=
        le(static_cast<uint16_t>(static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * 440 * n / 8000.0)))), 2);
  }
  return "RIFF" + le(36 + data.size(), 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
         le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(data.size(), 4) + data;
}

std::string writeFile(velmo_test::TestProcess& app, const std::string& name, const std::string& bytes) {
  const auto path = app.container() / name;
  EXPECT_TRUE(platform::fs::writeFileAtomically(path, bytes));
  return path.string();
}

void settle(velmo_test::TestProcess& app) {
  for (int round = 0; round < 100; ++round) {
    app.process().waitForBackgroundWork();
    const size_t ran = app.runUntilIdle();
    if (ran == 0 && !app.process().hasBackgroundWork()) return;
  }
  ADD_FAILURE() << "the queues did not settle";
}

}  // namespace voice_test
