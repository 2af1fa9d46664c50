/*
 * Maps the store-query reply onto ChatGetHotChatModel, on top of the JavaBasicRespondModel fields;
 * count and dtoList are both required.
 */
#include "merchants/ChatGetHotChatModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& ChatGetHotChatModel::classInfo() {
  using M = ChatGetHotChatModel;
  static const auto cls = platform::describeClass<M, JavaBasicRespondModel>(
      "ChatGetHotChatModel", {VELMO_FIELD(M, count, Required), VELMO_FIELD(M, dtoList, Required)});
  return cls;
}
