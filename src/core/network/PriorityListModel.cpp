/*
 * Registers the field descriptions of one priority-list router and of the reply that lists them.
 * Each description is built once, on first call.
 */
#include "core/network/PriorityListModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& PriorityWiFiModel::classInfo() {
  using M = PriorityWiFiModel;
  // All six router fields are optional. geo stays raw JSON and is typed as a list.
  static const auto cls = platform::describeClass<M>(
      "PriorityWiFiModel", {VELMO_FIELD(M, mac, Optional), VELMO_FIELD(M, onlineUsers, Optional),
                            VELMO_FIELD(M, type, Optional), VELMO_FIELD(M, wifipw, Optional),
                            VELMO_FIELD(M, encryptiontype, Optional), VELMO_JSON_FIELD(M, geo, Optional, List)});
  return cls;
}

const platform::ModelClass& PriorityListModel::classInfo() {
  using M = PriorityListModel;
  // maclist is registered as optional, which is why a reply without it still parses.
  static const auto cls = platform::describeClass<M>(
      "PriorityListModel", {VELMO_FIELD(M, maclist, Optional), VELMO_FIELD(M, msg, Optional)});
  return cls;
}
