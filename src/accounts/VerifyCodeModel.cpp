/*
 * Registers the optional code and msg fields for JSON reading, on top of those of the
 * JavaBasicRespondModel base.
 */
#include "accounts/VerifyCodeModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& VerifyCodeModel::classInfo() {
  using M = VerifyCodeModel;
  static const auto cls = platform::describeClass<M, JavaBasicRespondModel>(
      "VerifyCodeModel", {VELMO_FIELD(M, code, Optional), VELMO_FIELD(M, msg, Optional)});
  return cls;
}
