#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/json/JsonAny.h"
#include "platform/json/JsonModel.h"

// One router of the priority WiFi list. Every field may be missing; only the first entry's `type` is read.
class PriorityWiFiModel : public platform::JsonRecord<PriorityWiFiModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> mac;
  std::optional<std::string> onlineUsers;
  std::optional<std::string> type;  // "0": the router is one of the service's
  std::optional<std::string> wifipw;
  std::optional<std::string> encryptiontype;
  platform::JsonAny geo;  // a list
};

// Reply of the priority WiFi list request. A missing `maclist` reads as an empty one.
class PriorityListModel : public platform::JsonRecord<PriorityListModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<PriorityWiFiModel> maclist;
  std::optional<std::string> msg;
};
