/*
 * Describes NearStoreModel's fields to the JSON mapper, each listed by its name together with
 * whether it is required. The description is built once, in a function-local static, and every
 * later call to classInfo returns that same object.
 */
#include "merchants/NearStoreModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& NearStoreModel::classInfo() {
  using M = NearStoreModel;
  static const auto cls = platform::describeClass<M>(
      "NearStoreModel",
      {VELMO_FIELD(M, sid, Optional), VELMO_FIELD(M, sname, Optional), VELMO_FIELD(M, businessCircle, Optional),
       VELMO_FIELD(M, logo, Optional), VELMO_FIELD(M, promotion, Optional), VELMO_FIELD(M, servicestar, Optional),
       VELMO_FIELD(M, categlory, Optional), VELMO_FIELD(M, geo, Optional), VELMO_FIELD(M, valuation, Optional),
       VELMO_FIELD(M, target, Optional), VELMO_FIELD(M, distance, Required), VELMO_FIELD(M, recommend, Required),
       VELMO_FIELD(M, haveGif, Required), VELMO_FIELD(M, haveDis, Required), VELMO_FIELD(M, haveCoupon, Required)});
  return cls;
}
