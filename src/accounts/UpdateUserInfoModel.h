#pragma once

#include <optional>
#include <string>

#include "core/network/JavaBasicRespondModel.h"
#include "platform/json/JsonModel.h"

// Reply of a profile update; only an avatar upload fills it.
class UpdateUserInfoModel : public platform::JsonRecord<UpdateUserInfoModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> logoUrl;  // the stored avatar's address
};
