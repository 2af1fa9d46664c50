#include "chat/HotChatManager.h"

#include "platform/runtime/Process.h"

// The Process makes it once, under its own lock, whichever thread asks first.
HotChatManager& HotChatManager::shareInstance() { return platform::Process::current().singleton<HotChatManager>(); }
