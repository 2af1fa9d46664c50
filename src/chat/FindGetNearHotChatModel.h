#pragma once

#include <cstdint>
#include <vector>

#include "chat/FindHotChatModel.h"
#include "core/network/JavaBasicRespondModel.h"
#include "platform/json/JsonModel.h"

// Reply of one page of a category's hot-chat rooms.
class FindGetNearHotChatModel : public platform::JsonRecord<FindGetNearHotChatModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  int32_t count = 0;  // the category's rooms over all pages
  int32_t pageNo = 0;
  std::vector<FindHotChatModel> dtoList;
};
