#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonModel.h"

// Another user as the user searches return them: a card of optional texts. The session store turns it into a
// user card for the user-detail screen.
class FriendInfoModel : public platform::JsonRecord<FriendInfoModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> id;
  std::optional<std::string> nickName;
  std::optional<std::string> remark;
  std::optional<std::string> logo;
  std::optional<std::string> age;
  std::optional<std::string> gender;
  std::optional<std::string> friendResource;
  std::optional<std::string> distance;
  std::optional<std::string> disUpdateTime;
  std::optional<std::string> groupName;
  std::optional<std::string> groupLogo;
  std::optional<std::string> groupMemberCount;
  std::optional<std::string> groupCount;
  std::optional<std::string> isFriend;
  std::optional<std::string> area;
  std::optional<std::string> introduction;
};
