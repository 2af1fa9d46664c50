#include "chat/FindGetNearHotChatModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& FindGetNearHotChatModel::classInfo() {
  using M = FindGetNearHotChatModel;
  static const auto cls = platform::describeClass<M, JavaBasicRespondModel>(
      "FindGetNearHotChatModel",
      {VELMO_FIELD(M, count, Required), VELMO_FIELD(M, pageNo, Required), VELMO_FIELD(M, dtoList, Required)});
  return cls;
}
