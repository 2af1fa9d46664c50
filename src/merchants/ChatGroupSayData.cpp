/*
 * Maps a hot-chat store's keys onto ChatGroupSayData, all of them optional. giftType is kept as a
 * JSON dictionary, and businessModel is read as a nested BusinessModel record.
 */
#include "merchants/ChatGroupSayData.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& ChatGroupSayData::classInfo() {
  using M = ChatGroupSayData;
  // Built once, on the first call.
  static const auto cls = platform::describeClass<M>(
      "ChatGroupSayData",
      {VELMO_FIELD(M, id, Optional), VELMO_FIELD(M, groupId, Optional), VELMO_FIELD(M, groupName, Optional),
       VELMO_FIELD(M, groupLogo, Optional), VELMO_FIELD(M, rmacList, Optional), VELMO_FIELD(M, lon, Optional),
       VELMO_FIELD(M, lat, Optional), VELMO_FIELD(M, phone, Optional), VELMO_FIELD(M, bussinessId, Optional),
       VELMO_FIELD(M, peopleNum, Optional), VELMO_FIELD(M, distance, Optional),
       VELMO_JSON_FIELD(M, giftType, Optional, Dictionary), VELMO_FIELD(M, businessModel, Optional)});
  return cls;
}
