/*
 * Builds the storage description of the Friend record from the attribute constants in Friend.h,
 * listing all thirty-two of them, and pairs the owner with the friend id as the one key
 * combination named.
 */
#include "core/storage/Friend.h"

const platform::storage::EntityDescription& Friend::entity() {
  // Every look-up is by owner, then friend.
  static const platform::storage::EntityDescription description(
      "Friend",
      {friendId,     userId,    address,       bgImageUrl,     birthday,     createTime,   dynamicImage,  gender,
       latitude,     logo,      longitude,     nickName,       phone,        remarkName,   signature,     updateTime,
       createdBy,    updatedBy, disUpdateTime, identity,       isBlocked,    isDelete,     isFriend,      accountStatus,
       onlineStatus, velmoNum,  email,         favoritePlaces, friendSource, friendStatus, lastLoginTime, realName},
      {{userId.name, friendId.name}});
  // The function-local static is built on the first call, once even when first calls race, and
  // every later call returns that same description.
  return description;
}
