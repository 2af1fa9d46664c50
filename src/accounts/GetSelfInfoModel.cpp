/*
 * Describes the reply class to the registry: userInfo as an optional nested model, bizInfo as
 * optional raw JSON list.
 */
#include "accounts/GetSelfInfoModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& GetSelfInfoModel::classInfo() {
  using M = GetSelfInfoModel;
  static const auto cls = platform::describeClass<M, JavaBasicRespondModel>(
      "GetSelfInfoModel", {VELMO_FIELD(M, userInfo, Optional), VELMO_JSON_FIELD(M, bizInfo, Optional, List)});
  return cls;
}
