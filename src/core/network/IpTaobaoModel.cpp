/*
 * Describes to the JSON layer the IP-geolocation reply record and its two required fields.
 */
#include "core/network/IpTaobaoModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& IpTaobaoModel::classInfo() {
  using M = IpTaobaoModel;
  static const auto cls = platform::describeClass<M>(
      "IpTaobaoModel", {VELMO_FIELD(M, code, Required), VELMO_JSON_FIELD(M, data, Required, Dictionary)});
  return cls;
}
