/*
 * Keeps one installed messaging manager per Process in a singleton slot, which current reads and
 * install sets, and gives the base fetch an immediate failure.
 */
#include "views/MessagingManager.h"

#include "platform/im/ImError.h"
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

void MessagingManager::fetchConversationWithUserId(const std::string& /*userId*/,
                                                   platform::im::ImConversationCallback callback) {
  // Answers at once with no conversation and the not-opened error; without a callback nothing
  // happens.
  if (callback) callback(nullptr, platform::im::ImError::make(platform::im::im_error::kNotOpened));
}
