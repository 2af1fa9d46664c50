/*
 * Declares the friend-list reply: the basic reply's fields plus userInfoList, each friend a
 * DBUserInfoModel record.
 */
#pragma once

#include <vector>

#include "core/network/DBUserInfoModel.h"
#include "core/network/JavaBasicRespondModel.h"
#include "platform/json/JsonModel.h"

// Reply of the friend list.
class GetFriendListModel : public platform::JsonRecord<GetFriendListModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<DBUserInfoModel> userInfoList;
};
