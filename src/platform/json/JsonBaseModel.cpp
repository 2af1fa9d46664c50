/*
 * One static descriptor, built on first call, with no base and no fields.
 */
#include "platform/json/JsonBaseModel.h"

#include "platform/json/JsonModelFields.h"

namespace platform {

const ModelClass& JsonBaseModel::classInfo() {
  static const auto cls = describeClass<JsonBaseModel>("JsonBaseModel", {});
  return cls;
}

}  // namespace platform
