/*
 * Describes the avatar-upload reply to the JSON layer: the base reply's fields plus an optional
 * logoUrl.
 */
#include "accounts/UpdateUserInfoModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& UpdateUserInfoModel::classInfo() {
  using M = UpdateUserInfoModel;
  static const auto cls =
      platform::describeClass<M, JavaBasicRespondModel>("UpdateUserInfoModel", {VELMO_FIELD(M, logoUrl, Optional)});
  return cls;
}
