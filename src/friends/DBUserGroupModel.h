#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonModel.h"

// A hot-chat group that the user keeps among the contacts: an item of the collected-groups reply, and the record that
// the chat room builds for its open room. It sits with the friends because the friends list reads it, and the
// chat screens build on this library.
class DBUserGroupModel : public platform::JsonRecord<DBUserGroupModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> groupId;  // the room's conversation id in the messaging service
  std::optional<std::string> groupName;
  std::optional<std::string> groupLogo;         // the address of the room's logo
  std::optional<std::string> groupMemberCount;  // decimal text; the user store does not keep it
};
