/*
 * Describes DBChatLogModel's four fields, each marked Optional, under its class name for the JSON
 * model layer.
 */
#include "core/chat/DBChatLogModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& DBChatLogModel::classInfo() {
  using M = DBChatLogModel;
  // A function-local static, so it is built once on first call and shared by every later call.
  static const auto cls = platform::describeClass<M>(
      "DBChatLogModel", {VELMO_FIELD(M, msgId, Optional), VELMO_FIELD(M, from, Optional),
                         VELMO_FIELD(M, data, Optional), VELMO_FIELD(M, timestamp, Optional)});
  return cls;
}
