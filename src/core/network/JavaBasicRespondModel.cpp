/*
 * Registers the field descriptions of the three router reply envelopes. All three go through
 * envelopeFields, so each class lists the three shared envelope fields first and its own extra
 * fields after them. Each classInfo builds its description once, on first call, in a
 * function-local static.
 */
#include "core/network/JavaBasicRespondModel.h"

#include "platform/json/JsonModelFields.h"

namespace {

// The three envelope fields, which the two special envelopes repeat in their own classes.
template <class T>
std::vector<platform::FieldDescriptor> envelopeFields(std::vector<platform::FieldDescriptor> extra) {
  // Only errInfoList must be present; the two counts may be missing from a reply.
  std::vector<platform::FieldDescriptor> fields{VELMO_FIELD(T, successCount, Optional),
                                                VELMO_FIELD(T, errorCount, Optional),
                                                VELMO_FIELD(T, errInfoList, Required)};
  // The extra fields are moved in after the shared ones, so the shared ones always come first.
  for (auto& f : extra) fields.push_back(std::move(f));
  return fields;
}

}  // namespace

const platform::ModelClass& JavaBasicRespondModel::classInfo() {
  // The base envelope adds no fields of its own.
  static const auto cls = platform::describeClass<JavaBasicRespondModel>("JavaBasicRespondModel",
                                                                         envelopeFields<JavaBasicRespondModel>({}));
  return cls;
}

const platform::ModelClass& JavaRespondModel::classInfo() {
  static const auto cls = platform::describeClass<JavaRespondModel>(
      "JavaRespondModel", envelopeFields<JavaRespondModel>({VELMO_FIELD(JavaRespondModel, exception, Optional),
                                                            VELMO_FIELD(JavaRespondModel, sellerInfoList, Required)}));
  return cls;
}

const platform::ModelClass& JavaResponedMessageModel::classInfo() {
  static const auto cls = platform::describeClass<JavaResponedMessageModel>(
      "JavaResponedMessageModel",
      envelopeFields<JavaResponedMessageModel>({VELMO_FIELD(JavaResponedMessageModel, data, Required)}));
  return cls;
}
