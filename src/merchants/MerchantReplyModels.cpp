/*
 * Fills the shared model registry with the reply classes of the merchant requests, after first
 * making sure the core reply classes are there. The merchant classes are added once per process
 * behind a once-flag, whichever thread calls first. Later or concurrent calls wait for that first
 * run and then add nothing.
 */
#include "merchants/MerchantReplyModels.h"

#include <cassert>
#include <mutex>

#include "core/network/CoreReplyModels.h"
#include "merchants/AttentionBusinessModel.h"
#include "merchants/BusinessModel.h"
#include "merchants/BusinessTicketModel.h"
#include "merchants/ChatGetHotChatModel.h"
#include "merchants/ChatGroupSayData.h"
#include "merchants/DoNetBusinessModel.h"
#include "merchants/GetAttentionListModel.h"
#include "merchants/GetBusinessTicketModel.h"
#include "merchants/GetNearStoreListModel.h"
#include "merchants/GetNearTicketListModel.h"
#include "merchants/NearStoreConfigModel.h"
#include "merchants/NearStoreModel.h"
#include "merchants/NearTicketModel.h"
#include "merchants/PraiseInfoModel.h"
#include "merchants/UserPraiseAndAttentionInfo.h"
#include "platform/json/ModelRegistry.h"

void registerMerchantReplyModels() {
  // This sits outside the once-flag, so the core registration runs on every call, always before
  // the merchant classes.
  registerCoreReplyModels();
  static std::once_flag once;
  std::call_once(once, [] {
    auto& registry = platform::ModelRegistry::shared();
    for (const platform::ModelClass* cls : {
             // The merchant of a router, its marks and coupons.
             &DoNetBusinessModel::classInfo(),
             &PraiseInfoModel::classInfo(),
             &UserPraiseAndAttentionInfo::classInfo(),
             &GetBusinessTicketModel::classInfo(),
             &BusinessTicketModel::classInfo(),
             &GetAttentionListModel::classInfo(),
             &AttentionBusinessModel::classInfo(),
             // Stores with hot-chat rooms.
             &ChatGetHotChatModel::classInfo(),
             &ChatGroupSayData::classInfo(),
             &BusinessModel::classInfo(),
             // Nearby stores and tickets.
             &NearStoreConfigModel::classInfo(),
             &GetNearStoreListModel::classInfo(),
             &NearStoreModel::classInfo(),
             &GetNearTicketListModel::classInfo(),
             &NearTicketModel::classInfo(),
         }) {
      // add reports whether the name was free. With NDEBUG the assert is compiled out and the
      // result goes unused, and [[maybe_unused]] keeps that build from warning.
      [[maybe_unused]] const bool added = registry.add(*cls);
      assert(added && "another reply class already has this name");
    }
  });
}
