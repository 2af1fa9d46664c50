/*
 * Declares the contacts-match reply: the basic reply plus the matched users, each parsed as a
 * GetFriendModel.
 */
#pragma once

#include <vector>

#include "core/network/JavaBasicRespondModel.h"
#include "friends/GetFriendModel.h"
#include "platform/json/JsonModel.h"

// Reply of the contacts match.
class GetFriendInfoModel : public platform::JsonRecord<GetFriendInfoModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<GetFriendModel> friendInfoByPhoneDtos;
};
