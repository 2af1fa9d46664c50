/*
 * Registers the field descriptions of a nearby merchant and of the page reply that lists them.
 * Each description is built once, on first call.
 */
#include "core/network/NearbyMerchantsModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& NearbyMerchantsModel::classInfo() {
  using M = NearbyMerchantsModel;
  // All ten merchant fields are optional. categlory is registered under that exact spelling.
  static const auto cls = platform::describeClass<M>(
      "NearbyMerchantsModel",
      {VELMO_FIELD(M, sid, Optional), VELMO_FIELD(M, logo, Optional), VELMO_FIELD(M, sname, Optional),
       VELMO_FIELD(M, businessCircle, Optional), VELMO_FIELD(M, promotion, Optional),
       VELMO_FIELD(M, servicestar, Optional), VELMO_FIELD(M, categlory, Optional), VELMO_FIELD(M, geo, Optional),
       VELMO_FIELD(M, valuation, Optional), VELMO_FIELD(M, target, Optional)});
  return cls;
}

const platform::ModelClass& NearbyMerchantsListModel::classInfo() {
  using M = NearbyMerchantsListModel;
  // A page reply needs data. totalCount may be missing.
  static const auto cls = platform::describeClass<M>(
      "NearbyMerchantsListModel", {VELMO_FIELD(M, data, Required), VELMO_FIELD(M, totalCount, Optional)});
  return cls;
}
