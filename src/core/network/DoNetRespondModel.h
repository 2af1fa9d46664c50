#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonAny.h"
#include "platform/json/JsonModel.h"

// The envelope of configured requests that are not router entries. Code 200 is success.
class DoNetRespondModel : public platform::JsonRecord<DoNetRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<double> Code;
  std::optional<std::string> Message;
  std::optional<std::string> RequestId;  // the server's id of the request; not read
  platform::JsonAny Data;                // an object for the entry's reply class, or a plain value
};

// The one-field wrapper the app-server transport builds around every app-server reply: `body` holds the
// whole reply. The other fields are declared for the servers' other envelopes; the wrapper never carries them.
class RespondModel : public platform::JsonRecord<RespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  platform::JsonAny body;
  std::optional<double> code;
  std::optional<std::string> message;
  std::optional<double> Code;
  std::optional<std::string> Message;
  std::optional<std::string> RequestId;
  platform::JsonAny data;
};
