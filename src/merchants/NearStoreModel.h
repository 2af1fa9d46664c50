#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/JsonModel.h"

// One store of the nearby store list. Unlike its texts, the store's distance, recommendation count and offer marks
// must be present.
class NearStoreModel : public platform::JsonRecord<NearStoreModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> sid;
  std::optional<std::string> sname;
  std::optional<std::string> businessCircle;
  std::optional<std::string> logo;
  std::optional<std::string> promotion;    // the number of coupons
  std::optional<std::string> servicestar;  // ten times the number of stars
  std::optional<std::string> categlory;    // the category name; the servers spell the key so
  std::optional<std::string> geo;
  std::optional<std::string> valuation;
  std::optional<std::string> target;  // the store page's address
  float distance = 0;                 // metres from the device
  int32_t recommend = 0;              // people who recommend the store
  int32_t haveGif = 0;                // 1 when the store offers a gift
  int32_t haveDis = 0;                // 1 when it offers a discount
  int32_t haveCoupon = 0;             // 1 when it offers coupons
};
