/*
 * Fills the shared model registry with the reply classes of the core services: envelopes, session
 * replies, merchant and voucher lists, the device configuration, user and scale data, and chat
 * logs. std::call_once runs the list a single time per process. A caller that arrives while the
 * first call is still running waits until it finishes, so no caller returns before registration is
 * complete. To make a new reply class findable by name, include its header and add its classInfo
 * to the list.
 */
#include "core/network/CoreReplyModels.h"

#include <mutex>

#include "core/chat/DBChatLogModel.h"
#include "core/chat/GetChatLogModel.h"
#include "core/network/ConfigModel.h"
#include "core/network/DBUserInfoModel.h"
#include "core/network/DoNetRespondModel.h"
#include "core/network/ErrDetailInfo.h"
#include "core/network/FriendInfoModel.h"
#include "core/network/GetOrderModel.h"
#include "core/network/HealthDataModels.h"
#include "core/network/IntegralModel.h"
#include "core/network/IpTaobaoModel.h"
#include "core/network/JavaBasicRespondModel.h"
#include "core/network/MyVoucherModel.h"
#include "core/network/NeabyPageModel.h"
#include "core/network/NearbyMerchantsModel.h"
#include "core/network/PriorityListModel.h"
#include "core/network/PushMessageModel.h"
#include "core/network/SessionReplyModels.h"
#include "core/session/UserInfoModel.h"
#include "platform/json/JsonBaseModel.h"
#include "platform/json/ModelRegistry.h"

void registerCoreReplyModels() {
  static std::once_flag once;
  // If the lambda throws, the flag stays unset and the next call tries again from the start.
  std::call_once(once, [] {
    auto& registry = platform::ModelRegistry::shared();
    // Each classInfo() call here builds that class's description on first use. The list is handed
    // to the registry in the order written, and the comments in it only group the entries.
    for (const platform::ModelClass* cls : {
             // Envelopes and session replies.
             &platform::JsonBaseModel::classInfo(),
             &ErrDetailInfo::classInfo(),
             &JavaBasicRespondModel::classInfo(),
             &JavaRespondModel::classInfo(),
             &JavaResponedMessageModel::classInfo(),
             &DoNetRespondModel::classInfo(),
             &RespondModel::classInfo(),
             &TokenInfoModel::classInfo(),
             &LoginInfoModel::classInfo(),
             &RegistrationIDAndExitModel::classInfo(),
             &UserInfoModel::classInfo(),
             // Merchants, points, pushes and vouchers.
             &NearbyMerchantsModel::classInfo(),
             &NearbyMerchantsListModel::classInfo(),
             &NeabyPageModel::classInfo(),
             &NeabyPageListModel::classInfo(),
             &NearbyFilterModel::classInfo(),
             &ShareIntergralModel::classInfo(),
             &IntegralListModel::classInfo(),
             &IntegralModel::classInfo(),
             &ScorecommodityModel::classInfo(),
             &IntegralcommodityModel::classInfo(),
             &PushMessageListModel::classInfo(),
             &PushMessageModel::classInfo(),
             &PushDiscountListModel::classInfo(),
             &MyVoucherModel::classInfo(),
             &SingleMyVoucherModel::classInfo(),
             &GetOrderListModel::classInfo(),
             &GetOrderModel::classInfo(),
             &IpTaobaoModel::classInfo(),
             // The device session.
             &ConfigModel::classInfo(),
             &PriorityListModel::classInfo(),
             &PriorityWiFiModel::classInfo(),
             // Users, friend requests and scale data.
             &DBUserInfoModel::classInfo(),
             &FriendInfoModel::classInfo(),
             &DBFriendRequestModel::classInfo(),
             &HealthScanModel::classInfo(),
             &HealthCurrentDataModel::classInfo(),
             &HealthDataModel::classInfo(),
             &HealthHistoryDataModel::classInfo(),
             &HealthBasicData::classInfo(),
             &UserHealthInfo::classInfo(),
             // A hot-chat room's chat log, which the merchant screen and the chat screens both read.
             &GetChatLogModel::classInfo(),
             &DBChatLogModel::classInfo(),
         }) {
      // add takes the class by reference. ConfigModel::classInfo returns a function-local static,
      // which outlives this call.
      registry.add(*cls);
    }
  });
}
