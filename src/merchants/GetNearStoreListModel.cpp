/*
 * Tells the JSON model layer that a nearby store reply must carry its Result list of stores.
 */
#include "merchants/GetNearStoreListModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& GetNearStoreListModel::classInfo() {
  using M = GetNearStoreListModel;
  static const auto cls = platform::describeClass<M>("GetNearStoreListModel", {VELMO_FIELD(M, Result, Required)});
  return cls;
}
