/*
 * Describes the scale replies for JSON mapping, each description built once on the first call.
 * UserHealthInfo is a plain record and serves as the element of the history list. The five reply
 * classes pass JavaBasicRespondModel as a second type, so one reply text fills both the envelope's
 * fields and the reply's own.
 */
#include "core/network/HealthDataModels.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& UserHealthInfo::classInfo() {
  using M = UserHealthInfo;
  static const auto cls =
      platform::describeClass<M>("UserHealthInfo", {VELMO_FIELD(M, id, Optional), VELMO_FIELD(M, userId, Optional),
                                                    VELMO_FIELD(M, height, Optional), VELMO_FIELD(M, weight, Optional),
                                                    VELMO_FIELD(M, bodyFat, Optional), VELMO_FIELD(M, date, Optional),
                                                    VELMO_FIELD(M, currentDate, Optional)});
  return cls;
}

const platform::ModelClass& HealthScanModel::classInfo() {
  using M = HealthScanModel;
  // Only result is declared here; the successCount that the health screen reads comes from the
  // envelope part.
  static const auto cls =
      platform::describeClass<M, JavaBasicRespondModel>("HealthScanModel", {VELMO_FIELD(M, result, Optional)});
  return cls;
}

const platform::ModelClass& HealthCurrentDataModel::classInfo() {
  using M = HealthCurrentDataModel;
  static const auto cls = platform::describeClass<M, JavaBasicRespondModel>(
      "HealthCurrentDataModel", {VELMO_FIELD(M, height, Optional), VELMO_FIELD(M, weight, Optional),
                                 VELMO_FIELD(M, bodyFat, Optional), VELMO_FIELD(M, result, Optional)});
  return cls;
}

const platform::ModelClass& HealthDataModel::classInfo() {
  using M = HealthDataModel;
  static const auto cls = platform::describeClass<M, JavaBasicRespondModel>(
      "HealthDataModel", {VELMO_FIELD(M, height, Optional), VELMO_FIELD(M, weight, Optional),
                          VELMO_FIELD(M, bodyFat, Optional), VELMO_FIELD(M, date, Optional)});
  return cls;
}

const platform::ModelClass& HealthHistoryDataModel::classInfo() {
  using M = HealthHistoryDataModel;
  // These are the only Required fields in this file. A history text lacking either one fails to
  // map, so the router path falls back to the bare envelope.
  static const auto cls = platform::describeClass<M, JavaBasicRespondModel>(
      "HealthHistoryDataModel", {VELMO_FIELD(M, userHealthList, Required), VELMO_FIELD(M, weight, Required)});
  return cls;
}

const platform::ModelClass& HealthBasicData::classInfo() {
  using M = HealthBasicData;
  static const auto cls = platform::describeClass<M, JavaBasicRespondModel>(
      "HealthBasicData",
      {VELMO_FIELD(M, sex, Optional), VELMO_FIELD(M, birthday, Optional), VELMO_FIELD(M, weight, Optional)});
  return cls;
}
