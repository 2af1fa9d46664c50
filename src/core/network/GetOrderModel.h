#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/json/JsonModel.h"

// A seller category of the subscription.
class GetOrderModel : public platform::JsonRecord<GetOrderModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> id;    // sent back when subscribing
  std::optional<std::string> name;  // shown on its tile
  std::optional<std::string> url;
  std::optional<std::string> color;  // colour text of its tile
  std::optional<std::string> isRss;  // "1" when the user subscribes to it
  std::optional<std::string> pessColor;
};

// The reply class the subscription and verification router calls name. The router transport reads those
// replies as JavaRespondModel, so this record itself is never filled.
class GetOrderListModel : public platform::JsonRecord<GetOrderListModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<GetOrderModel> sellerInfoList;  // required
};
