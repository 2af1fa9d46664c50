#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonModel.h"

// One hot-chat room near the device.
class FindHotChatModel : public platform::JsonRecord<FindHotChatModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> id;
  std::optional<std::string> groupId;  // the room's conversation id; opening the room uses it
  std::optional<std::string> groupName;
  std::optional<std::string> groupLogo;
  std::optional<std::string> rmacList;  // the store's router addresses
  std::optional<std::string> lon;
  std::optional<std::string> lat;
  std::optional<std::string> phone;
  std::optional<std::string> bussinessId;  // the servers spell the key so
  std::optional<std::string> peopleNum;    // shown as sent
  std::optional<std::string> distance;     // shown as sent
  std::optional<std::string> haveCoupon;
  std::optional<std::string> chatType;      // the room's category id
  std::optional<std::string> chatTypeName;  // shown as sent
};
