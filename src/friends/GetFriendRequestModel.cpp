/*
 * Registers the friend-request reply with the JSON layer on top of JavaBasicRespondModel, with its
 * list required.
 */
#include "friends/GetFriendRequestModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& GetFriendRequestModel::classInfo() {
  using M = GetFriendRequestModel;
  static const auto cls =
      platform::describeClass<M, JavaBasicRespondModel>("GetFriendRequestModel", {VELMO_FIELD(M, list, Required)});
  return cls;
}
