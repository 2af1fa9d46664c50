/*
 * Maps a coupon's JSON keys onto BusinessTicketModel; all nine are optional, so a reply missing
 * any of them still gives a record.
 */
#include "merchants/BusinessTicketModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& BusinessTicketModel::classInfo() {
  using M = BusinessTicketModel;
  // Described once, on the first call.
  static const auto cls = platform::describeClass<M>(
      "BusinessTicketModel",
      {VELMO_FIELD(M, Id, Optional), VELMO_FIELD(M, Title, Optional), VELMO_FIELD(M, PickedNum, Optional),
       VELMO_FIELD(M, Num, Optional), VELMO_FIELD(M, PreLimit, Optional), VELMO_FIELD(M, BTime, Optional),
       VELMO_FIELD(M, ETime, Optional), VELMO_FIELD(M, TemplateType, Optional),
       VELMO_FIELD(M, ReceiveObjectType, Optional)});
  return cls;
}
