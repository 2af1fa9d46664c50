/*
 * Describes each points model to the JSON layer: its class name and each member with whether it is
 * Optional or Required. Each description is built on the first classInfo() call and reused after
 * that. Only the two list members, list and scorecommoditylist, are marked Required; every other
 * field may be missing from a reply.
 */
#include "core/network/IntegralModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& ShareIntergralModel::classInfo() {
  using M = ShareIntergralModel;
  // A function-local static, so the description is built once; C++ makes that first initialisation
  // thread-safe, and every later call returns the same object.
  static const auto cls = platform::describeClass<M>(
      "ShareIntergralModel", {VELMO_FIELD(M, value, Optional), VELMO_FIELD(M, totalValue, Optional)});
  return cls;
}

const platform::ModelClass& IntegralModel::classInfo() {
  using M = IntegralModel;
  static const auto cls = platform::describeClass<M>(
      "IntegralModel",
      {VELMO_FIELD(M, Created, Optional), VELMO_FIELD(M, ID, Optional), VELMO_FIELD(M, RelatedID, Optional),
       VELMO_FIELD(M, Remark, Optional), VELMO_FIELD(M, TotalValue, Optional), VELMO_FIELD(M, Type, Optional),
       VELMO_FIELD(M, UserID, Optional), VELMO_FIELD(M, Value, Optional)});
  return cls;
}

const platform::ModelClass& IntegralListModel::classInfo() {
  using M = IntegralListModel;
  static const auto cls = platform::describeClass<M>(
      "IntegralListModel", {VELMO_FIELD(M, list, Required), VELMO_FIELD(M, totalCount, Optional)});
  return cls;
}

const platform::ModelClass& IntegralcommodityModel::classInfo() {
  using M = IntegralcommodityModel;
  static const auto cls = platform::describeClass<M>(
      "IntegralcommodityModel",
      {VELMO_FIELD(M, commodityinfo, Optional), VELMO_FIELD(M, imgurl, Optional), VELMO_FIELD(M, name, Optional),
       VELMO_FIELD(M, score, Optional), VELMO_FIELD(M, title, Optional)});
  return cls;
}

const platform::ModelClass& ScorecommodityModel::classInfo() {
  using M = ScorecommodityModel;
  static const auto cls =
      platform::describeClass<M>("ScorecommodityModel", {VELMO_FIELD(M, scorecommoditylist, Required)});
  return cls;
}
