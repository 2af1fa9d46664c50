/*
 * Registers GetFriendModel with the JSON layer with all five of its fields optional, so a reply
 * may omit any of them.
 */
#include "friends/GetFriendModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& GetFriendModel::classInfo() {
  using M = GetFriendModel;
  static const auto cls = platform::describeClass<M>(
      "GetFriendModel", {VELMO_FIELD(M, id, Optional), VELMO_FIELD(M, phone, Optional), VELMO_FIELD(M, logo, Optional),
                         VELMO_FIELD(M, nickName, Optional), VELMO_FIELD(M, remark, Optional)});
  return cls;
}
