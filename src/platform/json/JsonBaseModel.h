#pragma once

#include "platform/json/JsonModel.h"

namespace platform {

// The mapper's generic base record: any JSON object maps to it and it keeps no field. Calls that only care
// whether a reply came, and with which code and message, name it as their reply class.
class JsonBaseModel : public JsonRecord<JsonBaseModel> {
 public:
  static const ModelClass& classInfo();
};

}  // namespace platform
