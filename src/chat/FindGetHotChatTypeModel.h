#pragma once

#include <vector>

#include "chat/FindHotChatType.h"
#include "core/network/JavaBasicRespondModel.h"
#include "platform/json/JsonModel.h"

// Reply of the hot-chat room categories, in the server's order.
class FindGetHotChatTypeModel : public platform::JsonRecord<FindGetHotChatTypeModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<FindHotChatType> list;
};
