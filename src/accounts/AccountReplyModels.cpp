/*
 * Adds the account reply classes to the shared model registry once per process, after the merchant
 * ones, so that the request table can look them up by name.
 */
#include "accounts/AccountReplyModels.h"

#include <cassert>
#include <mutex>

#include "accounts/GetSelfInfoModel.h"
#include "accounts/SelfInfo.h"
#include "accounts/UpdateUserInfoModel.h"
#include "accounts/VerifyCodeModel.h"
#include "merchants/MerchantReplyModels.h"
#include "platform/json/ModelRegistry.h"

void registerAccountReplyModels() {
  // Runs on every call, outside the once-guard, so the merchant classes are in place before any
  // account class is added.
  registerMerchantReplyModels();
  static std::once_flag once;
  std::call_once(once, [] {
    auto& registry = platform::ModelRegistry::shared();
    for (const platform::ModelClass* cls : {
             // The user's own profile.
             &GetSelfInfoModel::classInfo(),
             &SelfInfo::classInfo(),
             &UpdateUserInfoModel::classInfo(),
             // Sending and checking verification codes.
             &VerifyCodeModel::classInfo(),
         }) {
      // add reports a name clash. In builds with NDEBUG the assert is gone, which is why `added`
      // is marked maybe_unused.
      [[maybe_unused]] const bool added = registry.add(*cls);
      assert(added && "another reply class already has this name");
    }
  });
}
