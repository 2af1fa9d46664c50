#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonModel.h"

// A registered user matched by phone number, as the friend search's phone match declares it.
class FriendInfoByPhoneModel : public platform::JsonRecord<FriendInfoByPhoneModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> id;
  std::optional<std::string> phone;
  std::optional<std::string> logo;
  std::optional<std::string> nickName;
  std::optional<std::string> remark;
};
