#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonModel.h"

// One merchant that the user follows.
class AttentionBusinessModel : public platform::JsonRecord<AttentionBusinessModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> BusinessID;  // opens the merchant page
  std::optional<std::string> BusinessName;
  std::optional<std::string> Longitude;
  std::optional<std::string> Latitude;
  std::optional<std::string> Address;
  std::optional<std::string> LogoUrl;
  std::optional<std::string> FavCount;
  std::optional<std::string> StoreStar;  // the rating in tenths of a star: "45" is four and a half
  std::optional<std::string> HotChatNum;
  std::optional<std::string> TradeTypeName;
  std::optional<std::string> Recommend;  // how many users recommend the merchant
};
