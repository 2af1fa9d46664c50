#pragma once

#include <vector>

#include "merchants/NearTicketModel.h"
#include "platform/json/JsonModel.h"

// Reply of the nearby tickets: one page of tickets.
class GetNearTicketListModel : public platform::JsonRecord<GetNearTicketListModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<NearTicketModel> Result;
};
