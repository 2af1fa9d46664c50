#pragma once

#include <vector>

#include "core/chat/DBChatLogModel.h"
#include "core/network/JavaBasicRespondModel.h"
#include "platform/json/JsonModel.h"

// Reply of the chat log: a hot-chat room's latest messages, in the server's order.
class GetChatLogModel : public platform::JsonRecord<GetChatLogModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  // A reply without the list is a room with nothing said yet.
  std::vector<DBChatLogModel> chatLogList;
};
