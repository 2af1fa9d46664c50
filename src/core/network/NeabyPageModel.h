#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/json/JsonAny.h"
#include "platform/json/JsonModel.h"

// A category item (home page) or brand item of the nearby page. The class name's spelling is kept on purpose:
// reply classes are looked up by their names as text.
class NeabyPageModel : public platform::JsonRecord<NeabyPageModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> id;
  std::optional<std::string> logo;  // address of the item's icon
  std::optional<std::string> text;  // the item's title
  std::optional<std::string> value;
  std::optional<std::string> color;   // colour text of the item's tab, in hex
  std::optional<std::string> target;  // what the tab opens or filters by
  std::optional<std::string> sort;
  platform::JsonAny brandlist;  // the item's chain-store brands; the chain-store filter reads each one's "id"
};

// Reply of the nearby page's category (type 0) and brand (type 2) requests.
class NeabyPageListModel : public platform::JsonRecord<NeabyPageListModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<NeabyPageModel> data;  // required
  std::optional<std::string> totalCount;
};

// Reply of the nearby page's filter request (type 1). Each option is a dictionary with "text", which is
// shown, and "target", the value the merchant lists send as their range or sort.
class NearbyFilterModel : public platform::JsonRecord<NearbyFilterModel> {
 public:
  static const platform::ModelClass& classInfo();

  platform::JsonAny nears;  // distance options; required
  platform::JsonAny sorts;  // sort options; required
};
