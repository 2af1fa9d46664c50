/*
 * Describes the phone-match reply: the base reply's fields plus the required list
 * `infoByPhoneDtos`.
 */
#include "friends/FindFriendModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& FindFriendModel::classInfo() {
  using M = FindFriendModel;
  static const auto cls =
      platform::describeClass<M, JavaBasicRespondModel>("FindFriendModel", {VELMO_FIELD(M, infoByPhoneDtos, Required)});
  return cls;
}
