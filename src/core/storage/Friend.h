/*
 * Declares each stored attribute of a friend record as a compile-time constant that carries its
 * column name and a text, integer or boolean type. entity() gathers every constant into the
 * description the store uses, and other code reads, writes and queries records by passing these
 * constants. Coordinates, dates and times are all held as text.
 */
#pragma once

#include "platform/storage/Attribute.h"
#include "platform/storage/EntityDescription.h"

// Entity of the chat model store: one record per friend of a user, owned by that user (`userId`).
struct Friend {
  using Text = platform::storage::TextAttribute;
  using Integer = platform::storage::IntegerAttribute;
  using Boolean = platform::storage::BooleanAttribute;

  // Together with userId it picks one record; the same friend id can appear once under each owner.
  static constexpr Text friendId{"friendId"};
  static constexpr Text userId{"userId"};  // the owner
  static constexpr Text address{"address"};
  static constexpr Text bgImageUrl{"bgImageUrl"};
  static constexpr Text birthday{"birthday"};
  static constexpr Text createTime{"createTime"};
  static constexpr Text dynamicImage{"dynamicImage"};
  static constexpr Text gender{"gender"};
  static constexpr Text latitude{"latitude"};
  static constexpr Text logo{"logo"};
  static constexpr Text longitude{"longitude"};
  static constexpr Text nickName{"nickName"};
  static constexpr Text phone{"phone"};
  static constexpr Text remarkName{"remarkName"};
  static constexpr Text signature{"signature"};
  static constexpr Text updateTime{"updateTime"};
  static constexpr Text createdBy{"createdBy"};
  static constexpr Text updatedBy{"updatedBy"};
  static constexpr Text disUpdateTime{"disUpdateTime"};
  static constexpr Text identity{"identity"};
  // UserDataHelper::saveFriends writes false here on every save.
  static constexpr Boolean isBlocked{"isBlocked"};
  // Set from the server's deletion flag; isFriend is written as its opposite, and the friendship
  // check filters on this attribute.
  static constexpr Boolean isDelete{"isDelete"};
  static constexpr Boolean isFriend{"isFriend"};
  // The only integer attributes, with onlineStatus below.
  static constexpr Integer accountStatus{"accountStatus"};
  static constexpr Integer onlineStatus{"onlineStatus"};
  static constexpr Text velmoNum{"velmoNum"};
  static constexpr Text email{"email"};
  static constexpr Text favoritePlaces{"favoritePlaces"};
  static constexpr Text friendSource{"friendSource"};
  static constexpr Text friendStatus{"friendStatus"};
  static constexpr Text lastLoginTime{"lastLoginTime"};
  static constexpr Text realName{"realName"};

  // Defined in Friend.cpp.
  static const platform::storage::EntityDescription& entity();
};
