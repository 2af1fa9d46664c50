/*
 * Describes the reply for the JSON model layer: one field, num, marked optional, in a class
 * description built once on first call.
 */
#include "merchants/PraiseInfoModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& PraiseInfoModel::classInfo() {
  using M = PraiseInfoModel;
  static const auto cls = platform::describeClass<M>("PraiseInfoModel", {VELMO_FIELD(M, num, Optional)});
  return cls;
}
