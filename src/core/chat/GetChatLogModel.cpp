/*
 * Describes the chat log reply to the JSON model layer: its base reply's fields plus an optional
 * chatLogList.
 */
#include "core/chat/GetChatLogModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& GetChatLogModel::classInfo() {
  using M = GetChatLogModel;
  static const auto cls =
      platform::describeClass<M, JavaBasicRespondModel>("GetChatLogModel", {VELMO_FIELD(M, chatLogList, Optional)});
  return cls;
}
