#pragma once

#include <optional>
#include <string>

#include "merchants/BusinessModel.h"
#include "platform/json/JsonAny.h"
#include "platform/json/JsonModel.h"

// A store with a hot-chat room, as the store query lists it.
class ChatGroupSayData : public platform::JsonRecord<ChatGroupSayData> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> id;
  std::optional<std::string> groupId;    // the room: a conversation id of the messaging service
  std::optional<std::string> groupName;  // the room's name, shown as the store's
  std::optional<std::string> groupLogo;
  std::optional<std::string> rmacList;  // the store's router addresses
  std::optional<std::string> lon;
  std::optional<std::string> lat;
  std::optional<std::string> phone;
  std::optional<std::string> bussinessId;  // the servers spell the key so
  std::optional<std::string> peopleNum;    // room members
  std::optional<std::string> distance;     // shown as sent
  platform::JsonAny giftType;  // "haveCoupon", "haveDis" and "haveGif", each 1 when the store has such offers
  std::optional<BusinessModel> businessModel;
};
