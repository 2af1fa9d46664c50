#pragma once

#include <cstdint>
#include <vector>

#include "core/network/JavaBasicRespondModel.h"
#include "merchants/ChatGroupSayData.h"
#include "platform/json/JsonModel.h"

// Reply of the store query. The first store of a nearest-store query is taken as the store of the user's location.
class ChatGetHotChatModel : public platform::JsonRecord<ChatGetHotChatModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  int32_t count = 0;                      // stores matching the query, over all pages
  std::vector<ChatGroupSayData> dtoList;  // this page, in the server's order
};
