#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonModel.h"

// The logged-in user's own profile, as the own-profile reply carries it.
class SelfInfo : public platform::JsonRecord<SelfInfo> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> id;
  std::optional<std::string> phone;  // the account
  std::optional<std::string> userId;
  std::optional<std::string> logo;
  std::optional<std::string> nickName;
  std::optional<std::string> gender;  // "0" female, "1" male
  std::optional<std::string> area;    // the province and the city, separated by one blank
  std::optional<std::string> introduction;
  std::optional<std::string> birth;  // "yyyy-MM-dd", possibly followed by a time
  std::optional<std::string> trendCover;
  std::optional<std::string> backImage;
  std::optional<std::string> integral;  // the points total, decimal integer text
  std::optional<std::string> money;     // the money balance, decimal text
};
