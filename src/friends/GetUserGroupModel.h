/*
 * Declares the collected hot-chat groups reply: the basic reply plus groupDtos, each group a
 * DBUserGroupModel.
 */
#pragma once

#include <vector>

#include "core/network/JavaBasicRespondModel.h"
#include "friends/DBUserGroupModel.h"
#include "platform/json/JsonModel.h"

// Reply of the collected hot-chat groups.
class GetUserGroupModel : public platform::JsonRecord<GetUserGroupModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<DBUserGroupModel> groupDtos;
};
