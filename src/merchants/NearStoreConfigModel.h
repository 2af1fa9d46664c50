#pragma once

#include <cstdint>

#include "platform/json/JsonAny.h"
#include "platform/json/JsonModel.h"

// Reply of the store list's filter configuration.
class NearStoreConfigModel : public platform::JsonRecord<NearStoreConfigModel> {
 public:
  static const platform::ModelClass& classInfo();

  int32_t Total_page = 0;
  // "nears", "sorts" and "category": lists of options, each a dictionary with the shown "text" and the "target"
  // that the store list sends.
  platform::JsonAny Result;
};
