/*
 * Describes the router error record; each of its three text fields is marked Required, unlike the
 * envelopes' fields.
 */
#include "core/network/ErrDetailInfo.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& ErrDetailInfo::classInfo() {
  static const auto cls = platform::describeClass<ErrDetailInfo>(
      "ErrDetailInfo", {VELMO_FIELD(ErrDetailInfo, errorCode, Required), VELMO_FIELD(ErrDetailInfo, errorDes, Required),
                        VELMO_FIELD(ErrDetailInfo, pkInfo, Required)});
  return cls;
}
