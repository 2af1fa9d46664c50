/*
 * Carries a merchant's coupons in Result, filled by the JSON model layer from the field table that
 * classInfo returns.
 */
#pragma once

#include <vector>

#include "merchants/BusinessTicketModel.h"
#include "platform/json/JsonModel.h"

// Reply of a merchant's coupon list.
class GetBusinessTicketModel : public platform::JsonRecord<GetBusinessTicketModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<BusinessTicketModel> Result;
};
