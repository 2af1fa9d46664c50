#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonModel.h"

// The merchant bound to a router, as the configured request's `Data` carries it. Its keys are capitalised, unlike
// those of the merchant record that a store carries (BusinessModel).
class DoNetBusinessModel : public platform::JsonRecord<DoNetBusinessModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> BusinessID;
  std::optional<std::string> BusinessName;  // shown in the merchant header
  std::optional<std::string> Mobile;
  std::optional<std::string> Longitude;
  std::optional<std::string> Latitude;
  std::optional<std::string> Address;
  std::optional<std::string> LogoUrl;
  std::optional<std::string> BusinessHours;
  std::optional<std::string> BusinessDes;
  std::optional<std::string> Contact;    // the contact person
  std::optional<std::string> Praise;     // recommendations, shown as sent
  std::optional<std::string> Attention;  // followers, shown as sent
  std::optional<std::string> GroupID;    // the merchant's hot-chat room: a conversation id of the messaging service
};
