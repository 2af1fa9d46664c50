// The kernel's chance as the callers take it: every byte asked for or none, through the generator's calls cut short
// by signals or answering part of what was asked, and never a byte made up when the generator fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/device/KernelChance.h"

namespace {

// A stand-in for the kernel's call that answers as the test's script says, one step a call: a count of bytes it
// gives (filled with the call's number), or -1 with that errno.
struct ChanceStep {
  ssize_t answer;
  int error = 0;
};
std::vector<ChanceStep> gChanceScript;
size_t gChanceCalls = 0;

ssize_t scripted(void* buffer, size_t length, unsigned int /*flags*/) {
  if (gChanceCalls >= gChanceScript.size()) {
    ADD_FAILURE() << "called after the script's end";
    errno = EIO;
    return -1;
  }
  const ChanceStep step = gChanceScript[gChanceCalls++];
  if (step.answer < 0) {
    errno = step.error;
    return -1;
  }
  std::memset(buffer, static_cast<int>(gChanceCalls), std::min(length, static_cast<size_t>(step.answer)));
  return step.answer;
}

TEST(KernelChanceTest, ItReadsOnPastInterruptionsAndShortAnswersAndFailsRatherThanMakeUpChance) {
  const struct {
    const char* what;
    std::vector<ChanceStep> script;
    bool filled;
  } cases[] = {
      {"all at once", {{8}}, true},
      {"a signal, then all", {{-1, EINTR}, {-1, EINTR}, {8}}, true},
      {"short answers", {{3}, {1}, {4}}, true},
      {"short, a signal, the rest", {{5}, {-1, EINTR}, {3}}, true},
      {"no such call", {{-1, ENOSYS}}, false},
      {"refused by a sandbox after a part", {{5}, {-1, EPERM}}, false},
      {"nothing given", {{0}}, false},
      {"more than asked", {{9}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gChanceScript = c.script;
    gChanceCalls = 0;
    std::array<unsigned char, 8> bytes{};
    EXPECT_EQ(platform::detail::kernelChance(bytes.data(), bytes.size(), scripted), c.filled);
    EXPECT_EQ(gChanceCalls, c.script.size()) << "every step of the script, and no call after it";
    if (c.filled) {
      EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 0) << "every byte came from the generator";
    }
  }
}

// The kernel's own: the digits of as many bytes as asked, each draw its own.
TEST(KernelChanceTest, TheKernelsChanceAsHexadecimalDigits) {
  const auto one = platform::kernelChanceHex(32);
  const auto two = platform::kernelChanceHex(32);
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->size(), 64u);
  EXPECT_EQ(one->find_first_not_of("0123456789abcdef"), std::string::npos) << *one;
  EXPECT_NE(*one, *two);
  EXPECT_EQ(platform::kernelChanceHex(0), "");
}

}  // namespace
