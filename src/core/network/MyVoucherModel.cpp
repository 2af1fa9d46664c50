/*
 * Registers the field descriptions of one held voucher and of the voucher list reply. Each
 * classInfo builds its description once, on first call.
 */
#include "core/network/MyVoucherModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& SingleMyVoucherModel::classInfo() {
  using M = SingleMyVoucherModel;
  // All fifteen voucher fields are optional. Only vc is kept as raw JSON, typed as a dictionary;
  // the others are plain text.
  static const auto cls = platform::describeClass<M>(
      "SingleMyVoucherModel",
      {VELMO_FIELD(M, Id, Optional), VELMO_FIELD(M, UId, Optional), VELMO_FIELD(M, CodeID, Optional),
       VELMO_FIELD(M, UName, Optional), VELMO_FIELD(M, VId, Optional), VELMO_FIELD(M, VTitle, Optional),
       VELMO_FIELD(M, VContent, Optional), VELMO_FIELD(M, Created, Optional), VELMO_FIELD(M, Updated, Optional),
       VELMO_FIELD(M, CStatus, Optional), VELMO_FIELD(M, BStatus, Optional), VELMO_FIELD(M, BId, Optional),
       VELMO_FIELD(M, BName, Optional), VELMO_FIELD(M, BLogo, Optional),
       VELMO_JSON_FIELD(M, vc, Optional, Dictionary)});
  return cls;
}

const platform::ModelClass& MyVoucherModel::classInfo() {
  using M = MyVoucherModel;
  // The list reply needs data. totalcount may be missing.
  static const auto cls = platform::describeClass<M>(
      "MyVoucherModel", {VELMO_FIELD(M, data, Required), VELMO_FIELD(M, totalcount, Optional)});
  return cls;
}
