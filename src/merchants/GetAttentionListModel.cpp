/*
 * Registers the followed-merchants reply with the JSON model layer, marking both totalCount and
 * Result as required fields.
 */
#include "merchants/GetAttentionListModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& GetAttentionListModel::classInfo() {
  using M = GetAttentionListModel;
  static const auto cls = platform::describeClass<M>(
      "GetAttentionListModel", {VELMO_FIELD(M, totalCount, Required), VELMO_FIELD(M, Result, Required)});
  return cls;
}
