#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/json/JsonModel.h"

// Reply of a points grant (sharing and other rewarded actions).
class ShareIntergralModel : public platform::JsonRecord<ShareIntergralModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> value;       // the points just granted
  std::optional<std::string> totalValue;  // the new total, which callers store as the session's points total
};

// One booking of the points history. The keys are capitalised as the app server sends them.
class IntegralModel : public platform::JsonRecord<IntegralModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> Created;  // shown as the booking's time
  std::optional<std::string> ID;
  std::optional<std::string> RelatedID;
  std::optional<std::string> Remark;      // the booking's description
  std::optional<std::string> TotalValue;  // the total after it; the newest one's becomes the stored total
  std::optional<std::string> Type;
  std::optional<std::string> UserID;
  std::optional<std::string> Value;
};

// Reply of the points history: one page of bookings.
class IntegralListModel : public platform::JsonRecord<IntegralListModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<IntegralModel> list;        // required
  std::optional<std::string> totalCount;  // all bookings; the history stops paging once it has loaded so many
};

// An item of the points shop.
class IntegralcommodityModel : public platform::JsonRecord<IntegralcommodityModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> commodityinfo;
  std::optional<std::string> imgurl;  // address of the item's picture
  std::optional<std::string> name;
  std::optional<std::string> score;
  std::optional<std::string> title;
};

// Reply of the points shop's item list.
class ScorecommodityModel : public platform::JsonRecord<ScorecommodityModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<IntegralcommodityModel> scorecommoditylist;  // required
};
