#include <gtest/gtest.h>

#include "platform/runtime/Console.h"
#include "support/TestProcess.h"

namespace {

TEST(Console, TestsCaptureFormattedLines) {
  velmo_test::TestProcess app;
  auto& console = app.process().console();
  console.startCapture();
  platform::consoleLog("register device failed: %s (%d)", "timeout", -1001);
  platform::consoleLog("%s", "");
  console.stopCapture();
  EXPECT_EQ(console.captured(), (std::vector<std::string>{"register device failed: timeout (-1001)", ""}));
}

}  // namespace
