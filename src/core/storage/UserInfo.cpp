/*
 * Builds the description of the UserInfo entity once: its name, the twenty-eight attributes
 * declared in UserInfo.h, and userId's name in the last argument; the store is opened with it.
 */
#include "core/storage/UserInfo.h"

const platform::storage::EntityDescription& UserInfo::entity() {
  // A function-local static, made on the first call, so every caller gets the same description
  // object.
  static const platform::storage::EntityDescription description(
      "UserInfo", {userId,        phone,        logo,       nickName,      gender,         address,       signature,
                   birthday,      dynamicImage, bgImageUrl, createTime,    updateTime,     remarkName,    isDelete,
                   longitude,     latitude,     source,     disUpdateTime, createdBy,      updatedBy,     identity,
                   accountStatus, onlineStatus, velmoNum,   email,         favoritePlaces, lastLoginTime, realName},
      {{userId.name}});
  return description;
}
