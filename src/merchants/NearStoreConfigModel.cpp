/*
 * Registers both reply fields for JSON mapping as required: the page total and the Result
 * dictionary.
 */
#include "merchants/NearStoreConfigModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& NearStoreConfigModel::classInfo() {
  using M = NearStoreConfigModel;
  static const auto cls = platform::describeClass<M>(
      "NearStoreConfigModel",
      {VELMO_FIELD(M, Total_page, Required), VELMO_JSON_FIELD(M, Result, Required, Dictionary)});
  return cls;
}
