/*
 * Registers the friend side's reply classes in the shared model registry, after the account reply
 * classes they depend on, so that replies can be decoded into them. The account registration is
 * called on every call, while the friend classes are added only on the first, under a once flag.
 * Because of this, repeated setup never reaches the duplicate-name assertion for these classes.
 */
#include "friends/FriendReplyModels.h"

#include <cassert>
#include <mutex>

#include "accounts/AccountReplyModels.h"
#include "friends/DBUserGroupModel.h"
#include "friends/FindFriendByIdModel.h"
#include "friends/FindFriendByPhoneModel.h"
#include "friends/FindFriendModel.h"
#include "friends/FriendInfoByPhoneModel.h"
#include "friends/GetFriendInfoModel.h"
#include "friends/GetFriendListModel.h"
#include "friends/GetFriendModel.h"
#include "friends/GetFriendRequestModel.h"
#include "friends/GetUserGroupModel.h"
#include "platform/json/ModelRegistry.h"

void registerFriendReplyModels() {
  registerAccountReplyModels();
  static std::once_flag once;
  // std::call_once runs the block once per process, even if two threads call this function at the
  // same time; any later call skips it.
  std::call_once(once, [] {
    auto& registry = platform::ModelRegistry::shared();
    for (const platform::ModelClass* cls : {
             // Friends, user searches, friend requests and the contacts match.
             &GetFriendListModel::classInfo(),
             &FindFriendModel::classInfo(),
             &FriendInfoByPhoneModel::classInfo(),
             &FindFriendByPhoneModel::classInfo(),
             &FindFriendByIdModel::classInfo(),
             &GetFriendRequestModel::classInfo(),
             &GetFriendInfoModel::classInfo(),
             &GetFriendModel::classInfo(),
             // Collected hot-chat groups.
             &GetUserGroupModel::classInfo(),
             &DBUserGroupModel::classInfo(),
         }) {
      // The assert stops a debug build when add returns false for a class; under NDEBUG the assert
      // is compiled out and the result goes unused, hence maybe_unused.
      [[maybe_unused]] const bool added = registry.add(*cls);
      assert(added && "another reply class already has this name");
    }
  });
}
