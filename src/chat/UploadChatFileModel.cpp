/*
 * Registers the reply's JSON description: the base response's fields plus an optional url field.
 */
#include "chat/UploadChatFileModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& UploadChatFileModel::classInfo() {
  using M = UploadChatFileModel;
  static const auto cls =
      platform::describeClass<M, JavaBasicRespondModel>("UploadChatFileModel", {VELMO_FIELD(M, url, Optional)});
  return cls;
}
