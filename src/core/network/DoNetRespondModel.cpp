/*
 * Builds the JSON field descriptions of the two reply envelopes. Each description is built once,
 * on the first call, as a function-local static and is then shared by reference. Every field is
 * marked Optional. RespondModel lists code and Code, and message and Message, as separate fields.
 */
#include "core/network/DoNetRespondModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& DoNetRespondModel::classInfo() {
  static const auto cls = platform::describeClass<DoNetRespondModel>(
      "DoNetRespondModel",
      {VELMO_FIELD(DoNetRespondModel, Code, Optional), VELMO_FIELD(DoNetRespondModel, Message, Optional),
       VELMO_FIELD(DoNetRespondModel, RequestId, Optional), VELMO_FIELD(DoNetRespondModel, Data, Optional)});
  return cls;
}

const platform::ModelClass& RespondModel::classInfo() {
  static const auto cls = platform::describeClass<RespondModel>(
      "RespondModel", {VELMO_FIELD(RespondModel, body, Optional), VELMO_FIELD(RespondModel, code, Optional),
                       VELMO_FIELD(RespondModel, message, Optional), VELMO_FIELD(RespondModel, Code, Optional),
                       VELMO_FIELD(RespondModel, Message, Optional), VELMO_FIELD(RespondModel, RequestId, Optional),
                       VELMO_FIELD(RespondModel, data, Optional)});
  return cls;
}
