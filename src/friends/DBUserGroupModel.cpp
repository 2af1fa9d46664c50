/*
 * Describes the hot-chat group record's four JSON fields, all optional, to the JSON model library;
 * the description is built once, on the first call.
 */
#include "friends/DBUserGroupModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& DBUserGroupModel::classInfo() {
  using M = DBUserGroupModel;
  static const auto cls = platform::describeClass<M>(
      "DBUserGroupModel", {VELMO_FIELD(M, groupId, Optional), VELMO_FIELD(M, groupName, Optional),
                           VELMO_FIELD(M, groupLogo, Optional), VELMO_FIELD(M, groupMemberCount, Optional)});
  return cls;
}
