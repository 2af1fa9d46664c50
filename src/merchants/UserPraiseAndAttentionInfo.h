#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonAny.h"
#include "platform/json/JsonModel.h"

// The logged-in user's recommended and followed merchants. The id lists keep the server's values: the marks compare
// each entry with the merchant's id as integers, so "0012" and 12 both stand for the id 12.
class UserPraiseAndAttentionInfo : public platform::JsonRecord<UserPraiseAndAttentionInfo> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> userid;
  std::optional<std::string> integral;
  std::optional<std::string> money;
  platform::JsonAny Zan;      // ids of the merchants the user recommended
  platform::JsonAny GuanZhu;  // ids of the merchants the user follows
  platform::JsonAny Geili;
};
