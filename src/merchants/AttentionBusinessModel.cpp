/*
 * Describes the JSON keys of a followed merchant to the model layer, so that replies fill
 * AttentionBusinessModel by name. Each key is optional, so a missing key leaves its field empty.
 */
#include "merchants/AttentionBusinessModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& AttentionBusinessModel::classInfo() {
  using M = AttentionBusinessModel;
  // Built once, on the first call, as a function-local static, and the same description is
  // returned after that.
  static const auto cls = platform::describeClass<M>(
      "AttentionBusinessModel",
      {VELMO_FIELD(M, BusinessID, Optional), VELMO_FIELD(M, BusinessName, Optional),
       VELMO_FIELD(M, Longitude, Optional), VELMO_FIELD(M, Latitude, Optional), VELMO_FIELD(M, Address, Optional),
       VELMO_FIELD(M, LogoUrl, Optional), VELMO_FIELD(M, FavCount, Optional), VELMO_FIELD(M, StoreStar, Optional),
       VELMO_FIELD(M, HotChatNum, Optional), VELMO_FIELD(M, TradeTypeName, Optional),
       VELMO_FIELD(M, Recommend, Optional)});
  return cls;
}
