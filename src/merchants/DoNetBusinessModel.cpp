/*
 * Describes DoNetBusinessModel's JSON keys to the model layer. Each of its thirteen string members
 * is listed under its own name and marked Optional, which matches the std::optional members the
 * class declares.
 */
#include "merchants/DoNetBusinessModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& DoNetBusinessModel::classInfo() {
  using M = DoNetBusinessModel;
  // Built once on the first call and reused afterwards; C++ runs that first initialisation only
  // once, even across threads.
  static const auto cls = platform::describeClass<M>(
      "DoNetBusinessModel",
      {VELMO_FIELD(M, BusinessID, Optional), VELMO_FIELD(M, BusinessName, Optional), VELMO_FIELD(M, Mobile, Optional),
       VELMO_FIELD(M, Longitude, Optional), VELMO_FIELD(M, Latitude, Optional), VELMO_FIELD(M, Address, Optional),
       VELMO_FIELD(M, LogoUrl, Optional), VELMO_FIELD(M, BusinessHours, Optional),
       VELMO_FIELD(M, BusinessDes, Optional), VELMO_FIELD(M, Contact, Optional), VELMO_FIELD(M, Praise, Optional),
       VELMO_FIELD(M, Attention, Optional), VELMO_FIELD(M, GroupID, Optional)});
  return cls;
}
