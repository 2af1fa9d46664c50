#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonModel.h"

// Reply of the recommend and follow requests and of their cancellations.
class PraiseInfoModel : public platform::JsonRecord<PraiseInfoModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> num;  // the merchant's count of recommendations or followers after the change
};
