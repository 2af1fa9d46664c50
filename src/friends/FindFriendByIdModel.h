#pragma once

#include <optional>

#include "core/network/FriendInfoModel.h"
#include "core/network/JavaBasicRespondModel.h"
#include "platform/json/JsonModel.h"

// Reply of the friend and user look-ups by id.
class FindFriendByIdModel : public platform::JsonRecord<FindFriendByIdModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<FriendInfoModel> friendInfoDto;
};
