#pragma once

#include <vector>

#include "core/network/FriendInfoModel.h"
#include "core/network/JavaBasicRespondModel.h"
#include "platform/json/JsonModel.h"

// Reply of the user search by phone number; callers use only its first user.
class FindFriendByPhoneModel : public platform::JsonRecord<FindFriendByPhoneModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<FriendInfoModel> friendInfoDtos;
};
