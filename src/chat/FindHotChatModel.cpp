#include "chat/FindHotChatModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& FindHotChatModel::classInfo() {
  using M = FindHotChatModel;
  static const auto cls = platform::describeClass<M>(
      "FindHotChatModel",
      {VELMO_FIELD(M, id, Optional), VELMO_FIELD(M, groupId, Optional), VELMO_FIELD(M, groupName, Optional),
       VELMO_FIELD(M, groupLogo, Optional), VELMO_FIELD(M, rmacList, Optional), VELMO_FIELD(M, lon, Optional),
       VELMO_FIELD(M, lat, Optional), VELMO_FIELD(M, phone, Optional), VELMO_FIELD(M, bussinessId, Optional),
       VELMO_FIELD(M, peopleNum, Optional), VELMO_FIELD(M, distance, Optional), VELMO_FIELD(M, haveCoupon, Optional),
       VELMO_FIELD(M, chatType, Optional), VELMO_FIELD(M, chatTypeName, Optional)});
  return cls;
}
