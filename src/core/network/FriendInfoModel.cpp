/*
 * Describes the user-search card for JSON mapping. It has sixteen fields, each Optional and each
 * held as text, so ages, counts and distances arrive as strings too. The description is built
 * once, on the first call, and shared by reference.
 */
#include "core/network/FriendInfoModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& FriendInfoModel::classInfo() {
  using M = FriendInfoModel;
  static const auto cls = platform::describeClass<M>(
      "FriendInfoModel",
      {VELMO_FIELD(M, id, Optional), VELMO_FIELD(M, nickName, Optional), VELMO_FIELD(M, remark, Optional),
       VELMO_FIELD(M, logo, Optional), VELMO_FIELD(M, age, Optional), VELMO_FIELD(M, gender, Optional),
       VELMO_FIELD(M, friendResource, Optional), VELMO_FIELD(M, distance, Optional),
       VELMO_FIELD(M, disUpdateTime, Optional), VELMO_FIELD(M, groupName, Optional),
       VELMO_FIELD(M, groupLogo, Optional), VELMO_FIELD(M, groupMemberCount, Optional),
       VELMO_FIELD(M, groupCount, Optional), VELMO_FIELD(M, isFriend, Optional), VELMO_FIELD(M, area, Optional),
       VELMO_FIELD(M, introduction, Optional)});
  return cls;
}
