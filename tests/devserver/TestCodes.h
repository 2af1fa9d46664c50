// The verification codes of the server's tests: the code a test has the server draw in place of chance, for tests
// about something else that answer it as a person answers the code the phone shows; and the code the phone was
// last sent, for tests of the codes themselves.
#pragma once

#include <optional>
#include <string>

#include "devserver/DevServer.h"
#include "platform/device/TextMessageInbox.h"
#include "platform/runtime/Process.h"

namespace velmo_test {

inline constexpr const char* kTestCode = "246810";

// Has every code the server sends be kTestCode. Before the server starts.
inline void drawTestCodes(devserver::DevServer& server) {
  server.setCodeMaker([] { return std::optional<std::string>(kTestCode); });
}

// The code of the newest text message on the phone, once the phone has taken what was sent to it; empty when none
// carries one. On the Process's main thread.
inline std::string codeOnThePhone() {
  platform::Process::current().mainLoop().runUntilIdle();
  const auto& messages = platform::TextMessageInbox::shared().messages();
  if (messages.empty()) return {};
  return platform::codeInMessage(messages.back().text).value_or("");
}

}  // namespace velmo_test
