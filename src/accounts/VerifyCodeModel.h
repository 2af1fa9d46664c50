#pragma once

#include <optional>
#include <string>

#include "core/network/JavaBasicRespondModel.h"
#include "platform/json/JsonModel.h"

// Reply of the two verification-code requests (sending a code, checking one). The screens read only the
// success flag and the message that the envelope gives.
class VerifyCodeModel : public platform::JsonRecord<VerifyCodeModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> code;
  std::optional<std::string> msg;
};
