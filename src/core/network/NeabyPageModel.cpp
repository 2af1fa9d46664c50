/*
 * Registers the field descriptions of the nearby page's records: a category or brand item, the
 * list reply that carries those items, and the filter reply. Each classInfo builds its description
 * once, on first call.
 */
#include "core/network/NeabyPageModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& NeabyPageModel::classInfo() {
  using M = NeabyPageModel;
  // Every item field is optional. brandlist is kept as raw JSON and typed as a list.
  static const auto cls = platform::describeClass<M>(
      "NeabyPageModel",
      {VELMO_FIELD(M, id, Optional), VELMO_FIELD(M, logo, Optional), VELMO_FIELD(M, text, Optional),
       VELMO_FIELD(M, value, Optional), VELMO_FIELD(M, color, Optional), VELMO_FIELD(M, target, Optional),
       VELMO_FIELD(M, sort, Optional), VELMO_JSON_FIELD(M, brandlist, Optional, List)});
  return cls;
}

const platform::ModelClass& NeabyPageListModel::classInfo() {
  using M = NeabyPageListModel;
  static const auto cls = platform::describeClass<M>(
      "NeabyPageListModel", {VELMO_FIELD(M, data, Required), VELMO_FIELD(M, totalCount, Optional)});
  return cls;
}

const platform::ModelClass& NearbyFilterModel::classInfo() {
  using M = NearbyFilterModel;
  // Both option sets must be present, and each must be a list.
  static const auto cls = platform::describeClass<M>(
      "NearbyFilterModel", {VELMO_JSON_FIELD(M, nears, Required, List), VELMO_JSON_FIELD(M, sorts, Required, List)});
  return cls;
}
