#include "chat/FindGetHotChatTypeModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& FindGetHotChatTypeModel::classInfo() {
  using M = FindGetHotChatTypeModel;
  static const auto cls =
      platform::describeClass<M, JavaBasicRespondModel>("FindGetHotChatTypeModel", {VELMO_FIELD(M, list, Required)});
  return cls;
}
