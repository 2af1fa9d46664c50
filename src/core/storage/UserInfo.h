/*
 * Declares the UserInfo entity's columns as constant attributes, each carrying the column name it
 * is stored under, and gives access to the entity's description. UserInfo.cpp lists these
 * constants in that description, so a column added here counts only once it is added to that list
 * as well.
 */
#pragma once

#include "platform/storage/Attribute.h"
#include "platform/storage/EntityDescription.h"

// Entity of the chat model store: one record per user id that has logged in on the device.
struct UserInfo {
  using Text = platform::storage::TextAttribute;
  using Integer = platform::storage::IntegerAttribute;

  // The user's id, the one attribute named in the description's last argument.
  static constexpr Text userId{"userId"};
  static constexpr Text phone{"phone"};
  static constexpr Text logo{"logo"};
  static constexpr Text nickName{"nickName"};
  static constexpr Text gender{"gender"};
  static constexpr Text address{"address"};
  static constexpr Text signature{"signature"};
  static constexpr Text birthday{"birthday"};
  static constexpr Text dynamicImage{"dynamicImage"};
  static constexpr Text bgImageUrl{"bgImageUrl"};
  static constexpr Text createTime{"createTime"};
  static constexpr Text updateTime{"updateTime"};
  static constexpr Text remarkName{"remarkName"};
  // isDelete, accountStatus and onlineStatus are the only integer columns; every other one, times
  // and coordinates included, holds text.
  static constexpr Integer isDelete{"isDelete"};
  static constexpr Text longitude{"longitude"};
  static constexpr Text latitude{"latitude"};
  static constexpr Text source{"source"};
  static constexpr Text disUpdateTime{"disUpdateTime"};
  static constexpr Text createdBy{"createdBy"};
  static constexpr Text updatedBy{"updatedBy"};
  static constexpr Text identity{"identity"};  // "1" creator, "2" assistant, "3" on the group's WiFi, "4" other
  static constexpr Integer accountStatus{"accountStatus"};
  static constexpr Integer onlineStatus{"onlineStatus"};
  static constexpr Text velmoNum{"velmoNum"};
  static constexpr Text email{"email"};
  static constexpr Text favoritePlaces{"favoritePlaces"};
  static constexpr Text lastLoginTime{"lastLoginTime"};
  static constexpr Text realName{"realName"};

  // Defined in UserInfo.cpp; it returns the same object on every call.
  static const platform::storage::EntityDescription& entity();
};
