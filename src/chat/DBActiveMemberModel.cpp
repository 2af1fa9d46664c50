/*
 * Describes one active member to the JSON model layer: twelve string fields, each marked optional.
 */
#include "chat/DBActiveMemberModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& DBActiveMemberModel::classInfo() {
  using M = DBActiveMemberModel;
  // Every key is optional, so a member object that lacks some of them still matches this
  // description.
  static const auto cls = platform::describeClass<M>(
      "DBActiveMemberModel",
      {VELMO_FIELD(M, id, Optional), VELMO_FIELD(M, userId, Optional), VELMO_FIELD(M, groupId, Optional),
       VELMO_FIELD(M, isAdmin, Optional), VELMO_FIELD(M, isBlackList, Optional), VELMO_FIELD(M, isOwners, Optional),
       VELMO_FIELD(M, stopSayTime, Optional), VELMO_FIELD(M, distance, Optional), VELMO_FIELD(M, dis, Optional),
       VELMO_FIELD(M, nickName, Optional), VELMO_FIELD(M, logo, Optional), VELMO_FIELD(M, inShop, Optional)});
  return cls;
}
