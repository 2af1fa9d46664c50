/*
 * Registers the friend-list reply with the JSON layer on top of JavaBasicRespondModel, with
 * userInfoList required.
 */
#include "friends/GetFriendListModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& GetFriendListModel::classInfo() {
  using M = GetFriendListModel;
  static const auto cls =
      platform::describeClass<M, JavaBasicRespondModel>("GetFriendListModel", {VELMO_FIELD(M, userInfoList, Required)});
  return cls;
}
