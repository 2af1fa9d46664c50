/*
 * Registers the nearby ticket reply with the JSON model layer, with Result as its one required
 * field.
 */
#include "merchants/GetNearTicketListModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& GetNearTicketListModel::classInfo() {
  using M = GetNearTicketListModel;
  static const auto cls = platform::describeClass<M>("GetNearTicketListModel", {VELMO_FIELD(M, Result, Required)});
  return cls;
}
