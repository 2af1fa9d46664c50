#pragma once

#include <optional>
#include <string>

#include "core/network/JavaBasicRespondModel.h"
#include "platform/json/JsonModel.h"

// Reply of a chat photo or voice upload.
class UploadChatFileModel : public platform::JsonRecord<UploadChatFileModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> url;  // the stored file's address, which the message then carries
};
