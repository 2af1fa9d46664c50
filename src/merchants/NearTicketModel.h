#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonModel.h"

// One ticket of the nearby tickets.
class NearTicketModel : public platform::JsonRecord<NearTicketModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> Id;
  std::optional<std::string> BID;  // the merchant
  std::optional<std::string> BName;
  std::optional<std::string> LogUrl;  // the merchant's logo
  std::optional<std::string> Title;
  std::optional<std::string> Distance;  // kilometres from the user, as decimal text
  std::optional<std::string> BusinessCategory;
  std::optional<std::string> BusinessCategoryName;
  std::optional<std::string> PickedNum;  // how many users have claimed it
  std::optional<std::string> H5Url;      // the ticket's coupon page
};
