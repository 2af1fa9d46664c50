/*
 * Maps the lower-case merchant keys of a hot-chat store onto BusinessModel. Each key is optional,
 * so a reply that lacks one still gives a record.
 */
#include "merchants/BusinessModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& BusinessModel::classInfo() {
  using M = BusinessModel;
  // Built on the first call and shared after that; these names must match the server's keys,
  // including the capital in BusinessName.
  static const auto cls = platform::describeClass<M>(
      "BusinessModel",
      {VELMO_FIELD(M, businessID, Optional), VELMO_FIELD(M, BusinessName, Optional), VELMO_FIELD(M, mobile, Optional),
       VELMO_FIELD(M, longitude, Optional), VELMO_FIELD(M, latitude, Optional), VELMO_FIELD(M, address, Optional),
       VELMO_FIELD(M, logoUrl, Optional), VELMO_FIELD(M, businessHours, Optional),
       VELMO_FIELD(M, businessDes, Optional), VELMO_FIELD(M, contact, Optional), VELMO_FIELD(M, praise, Optional),
       VELMO_FIELD(M, attention, Optional)});
  return cls;
}
