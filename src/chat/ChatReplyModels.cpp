/*
 * Registers the chat request reply classes with the shared model registry, after the friend ones,
 * so the registry can find each of them by name.
 */
#include "chat/ChatReplyModels.h"

#include <cassert>
#include <mutex>

#include "chat/DBActiveMemberListModel.h"
#include "chat/DBActiveMemberModel.h"
#include "chat/FindGetHotChatTypeModel.h"
#include "chat/FindGetNearHotChatModel.h"
#include "chat/FindHotChatModel.h"
#include "chat/FindHotChatType.h"
#include "chat/UploadChatFileModel.h"
#include "friends/FriendReplyModels.h"
#include "platform/json/ModelRegistry.h"

void registerChatReplyModels() {
  // Runs on every call, outside the once-guard, so the friend classes are asked to register before
  // the chat ones.
  registerFriendReplyModels();
  static std::once_flag once;
  // call_once runs the loop a single time, even when callers race, so a later call never adds
  // these classes again.
  std::call_once(once, [] {
    auto& registry = platform::ModelRegistry::shared();
    for (const platform::ModelClass* cls : {
             // A room's members and uploads.
             &DBActiveMemberListModel::classInfo(),
             &DBActiveMemberModel::classInfo(),
             &UploadChatFileModel::classInfo(),
             // Nearby rooms by category.
             &FindGetHotChatTypeModel::classInfo(),
             &FindHotChatType::classInfo(),
             &FindGetNearHotChatModel::classInfo(),
             &FindHotChatModel::classInfo(),
         }) {
      // add returns false when another class already holds the name. The flag only feeds the
      // assert, hence maybe_unused; NDEBUG builds drop the check and go on past a clash.
      [[maybe_unused]] const bool added = registry.add(*cls);
      assert(added && "another reply class already has this name");
    }
  });
}
