#pragma once

#include <vector>

#include "core/network/JavaBasicRespondModel.h"
#include "friends/FriendInfoByPhoneModel.h"
#include "platform/json/JsonModel.h"

// Reply declared for the friend search's phone match; no screen reads it.
class FindFriendModel : public platform::JsonRecord<FindFriendModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<FriendInfoByPhoneModel> infoByPhoneDtos;
};
