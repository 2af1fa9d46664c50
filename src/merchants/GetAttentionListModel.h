#pragma once

#include <cstdint>
#include <vector>

#include "merchants/AttentionBusinessModel.h"
#include "platform/json/JsonModel.h"

// Reply of the followed-merchants list: one page, and the count over all pages.
class GetAttentionListModel : public platform::JsonRecord<GetAttentionListModel> {
 public:
  static const platform::ModelClass& classInfo();

  int32_t totalCount = 0;  // all followed merchants; the list stops paging once it holds so many
  std::vector<AttentionBusinessModel> Result;
};
