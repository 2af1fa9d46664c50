#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonModel.h"

// A registered user whose phone number was among those that the contacts match sent.
class GetFriendModel : public platform::JsonRecord<GetFriendModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> id;     // the user's id
  std::optional<std::string> phone;  // the matched number, compared as text with the contact's
  std::optional<std::string> logo;
  std::optional<std::string> nickName;
  std::optional<std::string> remark;
};
