#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/json/JsonAny.h"
#include "platform/json/JsonModel.h"

// A pushed notice, as the push list and the nearby-discount router reply carry it.
class PushMessageModel : public platform::JsonRecord<PushMessageModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> created_at;
  std::optional<std::string> id;   // stored as the pushed message's ID
  std::optional<std::string> mid;  // the largest stored one is the next request's since_id
  std::optional<std::string> title;
  std::optional<std::string> idstr;  // the nearby-discount notices are stored under it
  std::optional<std::string> text;   // stored as the alert
  std::optional<std::string> source;
  std::optional<std::string> cover_pic;  // stored as LogoUrl
  std::optional<std::string> geo;
  std::optional<std::string> timestamp;  // stored as the date
  std::optional<std::string> client_readed;
};

// Reply of the push-list pull: the notices newer than the since_id sent.
class PushMessageListModel : public platform::JsonRecord<PushMessageListModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<PushMessageModel> Data;  // required
};

// The reply class the nearby-discount call names. The router transport reads those replies as
// JavaResponedMessageModel, so this record itself is never filled.
class PushDiscountListModel : public platform::JsonRecord<PushDiscountListModel> {
 public:
  static const platform::ModelClass& classInfo();

  platform::JsonAny data;  // a list; required
};
