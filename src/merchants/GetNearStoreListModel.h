#pragma once

#include <vector>

#include "merchants/NearStoreModel.h"
#include "platform/json/JsonModel.h"

// Reply of the nearby store list: one page of stores.
class GetNearStoreListModel : public platform::JsonRecord<GetNearStoreListModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<NearStoreModel> Result;
};
