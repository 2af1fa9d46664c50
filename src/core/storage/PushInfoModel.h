#pragma once

#include <optional>
#include <string>

// A pushed notice as the pushed-message database keeps it, filled from a push payload, a push-list item or a
// table row. A plain record: copies are independent.
class PushInfoModel {
 public:
  std::optional<std::string> ID;  // the notice's id; the key of the notice tables
  std::optional<std::string> LogoUrl;
  std::optional<std::string> MessageTitle;
  // The notice's time. Stored as whole milliseconds since 1970 in thirteen digits, whatever form it came in,
  // so that the inbox's order is the order of time.
  std::optional<std::string> date;
  std::optional<std::string> alert;
  std::optional<std::string> geo;
  std::optional<std::string> mid;    // the server's list id; "0" for pushes received directly
  std::optional<std::string> btype;  // not stored
  bool isReading = false;
  bool isDelete = false;  // deleted notices stay in the table and are left out of the lists
};
