#include "chat/FindHotChatType.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& FindHotChatType::classInfo() {
  using M = FindHotChatType;
  static const auto cls =
      platform::describeClass<M>("FindHotChatType", {VELMO_FIELD(M, id, Optional), VELMO_FIELD(M, name, Optional)});
  return cls;
}
