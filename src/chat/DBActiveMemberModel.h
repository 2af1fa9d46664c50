#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonModel.h"

// One recently active member of a hot-chat room. Its flags are read as booleans: the text 1 is true, and a missing
// flag is false.
class DBActiveMemberModel : public platform::JsonRecord<DBActiveMemberModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> id;
  std::optional<std::string> userId;  // the tap looks the user up by it
  std::optional<std::string> groupId;
  std::optional<std::string> isAdmin;
  std::optional<std::string> isBlackList;
  std::optional<std::string> isOwners;
  std::optional<std::string> stopSayTime;  // until when the member may not speak
  std::optional<std::string> distance;
  std::optional<std::string> dis;  // the distance as the row shows it
  std::optional<std::string> nickName;
  std::optional<std::string> logo;
  std::optional<std::string> inShop;
};
