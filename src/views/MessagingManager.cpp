#include "views/MessagingManager.h"

#include "platform/runtime/Process.h"

namespace {

struct InstalledManager {
  MessagingManager* manager = nullptr;
};

}  // namespace

MessagingManager* MessagingManager::current() {
  return platform::Process::current().singleton<InstalledManager>().manager;
}

void MessagingManager::install(MessagingManager* manager) {
  platform::Process::current().singleton<InstalledManager>().manager = manager;
}
