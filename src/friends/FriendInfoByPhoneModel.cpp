/*
 * Describes the phone-matched user record's five JSON fields, each optional, to the JSON model
 * library; the description is built once.
 */
#include "friends/FriendInfoByPhoneModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& FriendInfoByPhoneModel::classInfo() {
  using M = FriendInfoByPhoneModel;
  static const auto cls = platform::describeClass<M>(
      "FriendInfoByPhoneModel",
      {VELMO_FIELD(M, id, Optional), VELMO_FIELD(M, phone, Optional), VELMO_FIELD(M, logo, Optional),
       VELMO_FIELD(M, nickName, Optional), VELMO_FIELD(M, remark, Optional)});
  return cls;
}
