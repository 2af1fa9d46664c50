/*
 * Describes GetFriendInfoModel to the JSON layer as a JavaBasicRespondModel reply with a required
 * friendInfoByPhoneDtos list.
 */
#include "friends/GetFriendInfoModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& GetFriendInfoModel::classInfo() {
  using M = GetFriendInfoModel;
  static const auto cls = platform::describeClass<M, JavaBasicRespondModel>(
      "GetFriendInfoModel", {VELMO_FIELD(M, friendInfoByPhoneDtos, Required)});
  return cls;
}
