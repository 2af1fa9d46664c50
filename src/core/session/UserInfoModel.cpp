#include "core/session/UserInfoModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& UserInfoModel::classInfo() {
  using M = UserInfoModel;
  static const auto cls = platform::describeClass<M>(
      "UserInfoModel", {VELMO_FIELD(M, id, Optional),         VELMO_FIELD(M, phone, Optional),
                        VELMO_FIELD(M, userId, Optional),     VELMO_FIELD(M, logo, Optional),
                        VELMO_FIELD(M, nickName, Optional),   VELMO_FIELD(M, gender, Optional),
                        VELMO_FIELD(M, area, Optional),       VELMO_FIELD(M, introduction, Optional),
                        VELMO_FIELD(M, birth, Optional),      VELMO_FIELD(M, trendCover, Optional),
                        VELMO_FIELD(M, backImage, Optional),  VELMO_FIELD(M, updateBy, Optional),
                        VELMO_FIELD(M, createTime, Optional), VELMO_FIELD(M, disUpdateTime, Optional),
                        VELMO_FIELD(M, updateTime, Optional), VELMO_FIELD(M, remark, Optional),
                        VELMO_FIELD(M, isDeleted, Optional),  VELMO_FIELD(M, createBy, Optional),
                        VELMO_FIELD(M, source, Optional),     VELMO_FIELD(M, longitude, Optional),
                        VELMO_FIELD(M, latitude, Optional),   VELMO_FIELD(M, integral, Optional),
                        VELMO_FIELD(M, money, Optional)});
  return cls;
}
