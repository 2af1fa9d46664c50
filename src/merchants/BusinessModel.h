#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonModel.h"

// The merchant record that a store with a hot-chat room carries. Its keys begin in lower case, but for BusinessName,
// unlike those of the merchant bound to a router (DoNetBusinessModel).
class BusinessModel : public platform::JsonRecord<BusinessModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> businessID;
  std::optional<std::string> BusinessName;
  std::optional<std::string> mobile;
  std::optional<std::string> longitude;
  std::optional<std::string> latitude;
  std::optional<std::string> address;
  std::optional<std::string> logoUrl;
  std::optional<std::string> businessHours;
  std::optional<std::string> businessDes;
  std::optional<std::string> contact;
  std::optional<std::string> praise;     // recommendations, shown as sent
  std::optional<std::string> attention;  // followers, shown as sent
};
