#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonModel.h"

// One coupon of the shown merchant.
class BusinessTicketModel : public platform::JsonRecord<BusinessTicketModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> Id;  // names the coupon's page
  std::optional<std::string> Title;
  std::optional<std::string> PickedNum;  // how many users have claimed it
  std::optional<std::string> Num;
  std::optional<std::string> PreLimit;
  std::optional<std::string> BTime;
  std::optional<std::string> ETime;
  std::optional<std::string> TemplateType;  // "1" coupon, "2" discount, "3" gift
  std::optional<std::string> ReceiveObjectType;
};
