/*
 * Describes a seller category and its list reply for JSON mapping, each built once on the first
 * call. The category's six fields are all Optional. The list's single field, sellerInfoList, is
 * Required and maps to a vector of categories.
 */
#include "core/network/GetOrderModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& GetOrderModel::classInfo() {
  using M = GetOrderModel;
  static const auto cls = platform::describeClass<M>(
      "GetOrderModel",
      {VELMO_FIELD(M, id, Optional), VELMO_FIELD(M, name, Optional), VELMO_FIELD(M, url, Optional),
       VELMO_FIELD(M, color, Optional), VELMO_FIELD(M, isRss, Optional), VELMO_FIELD(M, pessColor, Optional)});
  return cls;
}

const platform::ModelClass& GetOrderListModel::classInfo() {
  static const auto cls = platform::describeClass<GetOrderListModel>(
      "GetOrderListModel", {VELMO_FIELD(GetOrderListModel, sellerInfoList, Required)});
  return cls;
}
