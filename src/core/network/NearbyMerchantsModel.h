#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/json/JsonModel.h"

// A nearby merchant, as the nearby-merchants reply lists it and as a row of the merchant cache holds it.
class NearbyMerchantsModel : public platform::JsonRecord<NearbyMerchantsModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> sid;  // the store's id: key of the cache row, related id of a store share
  std::optional<std::string> logo;
  std::optional<std::string> sname;
  std::optional<std::string> businessCircle;
  std::optional<std::string> promotion;
  std::optional<std::string> servicestar;  // read as a whole number of stars
  std::optional<std::string> categlory;    // the category name; the servers spell the key so
  std::optional<std::string> geo;          // the lists compute the distance from it
  std::optional<std::string> valuation;    // shown in the recommendation list
  std::optional<std::string> target;
};

// Reply of the nearby-merchants request: one page of merchants.
class NearbyMerchantsListModel : public platform::JsonRecord<NearbyMerchantsListModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<NearbyMerchantsModel> data;  // required
  std::optional<std::string> totalCount;   // merchants matching the request, over all pages
};
