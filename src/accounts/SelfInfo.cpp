/*
 * Describes SelfInfo's fields to the JSON model layer in a function-local static, built on the
 * first call and returned by every later one. Each of the 13 listed fields is marked Optional.
 */
#include "accounts/SelfInfo.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& SelfInfo::classInfo() {
  using M = SelfInfo;
  static const auto cls = platform::describeClass<M>(
      "SelfInfo",
      {VELMO_FIELD(M, id, Optional), VELMO_FIELD(M, phone, Optional), VELMO_FIELD(M, userId, Optional),
       VELMO_FIELD(M, logo, Optional), VELMO_FIELD(M, nickName, Optional), VELMO_FIELD(M, gender, Optional),
       VELMO_FIELD(M, area, Optional), VELMO_FIELD(M, introduction, Optional), VELMO_FIELD(M, birth, Optional),
       VELMO_FIELD(M, trendCover, Optional), VELMO_FIELD(M, backImage, Optional), VELMO_FIELD(M, integral, Optional),
       VELMO_FIELD(M, money, Optional)});
  return cls;
}
