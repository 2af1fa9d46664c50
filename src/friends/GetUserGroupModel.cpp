/*
 * Registers the hot-chat group reply with the JSON layer on top of JavaBasicRespondModel,
 * groupDtos required.
 */
#include "friends/GetUserGroupModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& GetUserGroupModel::classInfo() {
  using M = GetUserGroupModel;
  static const auto cls =
      platform::describeClass<M, JavaBasicRespondModel>("GetUserGroupModel", {VELMO_FIELD(M, groupDtos, Required)});
  return cls;
}
