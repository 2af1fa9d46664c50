#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"

namespace platform {
class Process;
}

// The action table of app-server addresses: action words ("config", "register", "ping", ...) and the path
// pieces that follow them, read once from the bundle resource "ServerAction.plist". Any thread.
class ServerAction {
 public:
  static ServerAction& shareInstant();

  // The path piece of an action word; none when the table has no text for it.
  std::optional<std::string> objectForKey(std::string_view action) const;

 private:
  friend class platform::Process;
  ServerAction();
  platform::PlistValue table_;
};
