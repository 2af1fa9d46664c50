#pragma once

#include <vector>

#include "chat/DBActiveMemberModel.h"
#include "core/network/JavaBasicRespondModel.h"
#include "platform/json/JsonModel.h"

// Reply of a hot-chat room's recently active members, in the server's order.
class DBActiveMemberListModel : public platform::JsonRecord<DBActiveMemberListModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<DBActiveMemberModel> memberList;
};
