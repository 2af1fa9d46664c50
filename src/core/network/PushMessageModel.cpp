/*
 * Registers the field descriptions of a pushed notice, of the push-list reply and of the
 * nearby-discount reply. Each description is built once, on first call.
 */
#include "core/network/PushMessageModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& PushMessageModel::classInfo() {
  using M = PushMessageModel;
  // All eleven notice fields are optional and are read as text.
  static const auto cls = platform::describeClass<M>(
      "PushMessageModel",
      {VELMO_FIELD(M, created_at, Optional), VELMO_FIELD(M, id, Optional), VELMO_FIELD(M, mid, Optional),
       VELMO_FIELD(M, title, Optional), VELMO_FIELD(M, idstr, Optional), VELMO_FIELD(M, text, Optional),
       VELMO_FIELD(M, source, Optional), VELMO_FIELD(M, cover_pic, Optional), VELMO_FIELD(M, geo, Optional),
       VELMO_FIELD(M, timestamp, Optional), VELMO_FIELD(M, client_readed, Optional)});
  return cls;
}

const platform::ModelClass& PushMessageListModel::classInfo() {
  // The push-list reply needs its notice array under the capitalised key "Data".
  static const auto cls = platform::describeClass<PushMessageListModel>(
      "PushMessageListModel", {VELMO_FIELD(PushMessageListModel, Data, Required)});
  return cls;
}

const platform::ModelClass& PushDiscountListModel::classInfo() {
  // The list is kept as raw JSON and must be present.
  static const auto cls = platform::describeClass<PushDiscountListModel>(
      "PushDiscountListModel", {VELMO_JSON_FIELD(PushDiscountListModel, data, Required, List)});
  return cls;
}
