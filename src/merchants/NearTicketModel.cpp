/*
 * Describes the ten fields of NearTicketModel to the JSON model layer, each one marked Optional,
 * built once on the first call through a function-local static and shared by every later call.
 */
#include "merchants/NearTicketModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& NearTicketModel::classInfo() {
  using M = NearTicketModel;
  static const auto cls = platform::describeClass<M>(
      "NearTicketModel",
      {VELMO_FIELD(M, Id, Optional), VELMO_FIELD(M, BID, Optional), VELMO_FIELD(M, BName, Optional),
       VELMO_FIELD(M, LogUrl, Optional), VELMO_FIELD(M, Title, Optional), VELMO_FIELD(M, Distance, Optional),
       VELMO_FIELD(M, BusinessCategory, Optional), VELMO_FIELD(M, BusinessCategoryName, Optional),
       VELMO_FIELD(M, PickedNum, Optional), VELMO_FIELD(M, H5Url, Optional)});
  return cls;
}
