#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonModel.h"

// One entry of a hot-chat room's chat log.
class DBChatLogModel : public platform::JsonRecord<DBChatLogModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> msgId;
  std::optional<std::string> from;
  std::optional<std::string> data;  // the message's XML envelope, the one part the merchant screen reads
  std::optional<std::string> timestamp;
};
