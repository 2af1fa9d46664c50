/*
 * Gives the JSON model layer the coupon list reply's field table, in which Result is required.
 */
#include "merchants/GetBusinessTicketModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& GetBusinessTicketModel::classInfo() {
  using M = GetBusinessTicketModel;
  static const auto cls = platform::describeClass<M>("GetBusinessTicketModel", {VELMO_FIELD(M, Result, Required)});
  return cls;
}
