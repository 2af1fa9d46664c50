#pragma once

#include <vector>

#include "core/network/DBUserInfoModel.h"
#include "core/network/JavaBasicRespondModel.h"
#include "platform/json/JsonModel.h"

// Reply of the server's friend-request list. The inbox works from the stored friend messages instead, so no
// screen reads it.
class GetFriendRequestModel : public platform::JsonRecord<GetFriendRequestModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<DBFriendRequestModel> list;
};
