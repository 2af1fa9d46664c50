/*
 * Describes the active-member reply to the JSON model layer: the fields of JavaBasicRespondModel
 * plus a member list marked required.
 */
#include "chat/DBActiveMemberListModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& DBActiveMemberListModel::classInfo() {
  using M = DBActiveMemberListModel;
  // Made on the first call and returned by reference on every later call.
  static const auto cls = platform::describeClass<M, JavaBasicRespondModel>("DBActiveMemberListModel",
                                                                            {VELMO_FIELD(M, memberList, Required)});
  return cls;
}
