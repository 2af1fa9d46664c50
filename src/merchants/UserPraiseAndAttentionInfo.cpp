/*
 * Describes the record's six fields, three text fields and three optional lists, in a
 * function-local static. The static is built on the first call, and every later call returns that
 * same description.
 */
#include "merchants/UserPraiseAndAttentionInfo.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& UserPraiseAndAttentionInfo::classInfo() {
  using M = UserPraiseAndAttentionInfo;
  static const auto cls = platform::describeClass<M>(
      "UserPraiseAndAttentionInfo",
      {VELMO_FIELD(M, userid, Optional), VELMO_FIELD(M, integral, Optional), VELMO_FIELD(M, money, Optional),
       VELMO_JSON_FIELD(M, Zan, Optional, List), VELMO_JSON_FIELD(M, GuanZhu, Optional, List),
       VELMO_JSON_FIELD(M, Geili, Optional, List)});
  return cls;
}
