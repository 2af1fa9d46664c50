#pragma once

namespace platform {
class Process;
}

// The hot-chat rooms' shared manager: one per process, holding nothing yet. Any thread.
class HotChatManager {
 public:
  static HotChatManager& shareInstance();

  HotChatManager(const HotChatManager&) = delete;
  HotChatManager& operator=(const HotChatManager&) = delete;

 private:
  friend class platform::Process;
  HotChatManager() = default;
};
