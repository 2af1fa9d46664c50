// The filter options of the merchant lists as the server and the user defaults give them: dictionaries whose
// "text" is shown and whose "target" is sent (distance options as "range", sort options as "sortby"), and the
// areas of a city, whose "regionName" is both. Main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/Json.h"
#include "platform/plist/PlistValue.h"

class CustomFilterBar;

namespace filter_options {

// A list longer than any the service sends is cut here: every entry becomes a row that is drawn and kept.
inline constexpr size_t kMaxOptions = 200;

// The value under key as text: text as it is, a whole number in decimal, another number as the shortest text
// that reads back the same; empty for anything else or a missing key.
std::string text(const platform::Json& entry, std::string_view key);

// The dictionaries of a reply's list, at most kMaxOptions of them; anything that is not a list gives none.
std::vector<platform::Json> fromJson(const platform::Json& list);

// The options as user defaults keep them: a list of dictionaries of their text and number values.
platform::PlistValue toPlist(const std::vector<platform::Json>& options);
// Back from the user defaults; a value of another shape gives none, and entries that are not dictionaries are
// left out.
std::vector<platform::Json> fromPlist(const std::optional<platform::PlistValue>& value);

// The areas of the device's current city from the region table, as the lists' area column takes them (entries
// with "regionName" and "regionCode"), at most kMaxOptions; none while the city is unknown or not in the table.
std::vector<platform::Json> areasOfCurrentCity();

// What a choice in the lists' distance column means: a distance shows its text and asks within its "target"
// (no area); an area shows its name and asks within it (no distance).
struct DistanceChoice {
  std::string title;
  std::string distance;
  std::string district;
};
DistanceChoice distanceChoice(const platform::Json& entry, bool isDistance);

// The option at `index`; null for an index the options do not have, as a tap on a row the list no longer
// holds would give.
const platform::Json* optionAt(const std::vector<platform::Json>& options, long index);

// The filters a merchant list asks with (the nearby merchants and their search): none until set, so that the
// request leaves them out; a distance and an area never apply together, so choosing one sets the other to the
// empty text.
struct ListFilter {
  std::optional<std::string> distance;  // sent as "range"
  std::optional<std::string> district;
  std::optional<std::string> sort;  // sent as "sortby"

  // A list starts within the widest of the distance options kept (the last one), or within `fallback` while
  // none is kept or the widest names no distance.
  void startWithWidest(const std::vector<platform::Json>& distances, const std::string& fallback);
  // A choice in the distance column; gives the title the filter bar shows for it.
  std::string chooseDistance(const platform::Json& entry, bool isDistance);
  // The sort option at `index` of `sorts`; gives the title the filter bar shows for it, or nothing (and keeps
  // the sort asked before) for an index the options do not have.
  std::optional<std::string> chooseSort(const std::vector<platform::Json>& sorts, long index);

  // The same choices as the lists take them from their drop-downs: the bar shows the title and closes the
  // drop-down. A sort row the options do not have changes nothing and gives false.
  bool takeSort(CustomFilterBar& bar, const std::vector<platform::Json>& sorts, long index);
  void takeDistance(CustomFilterBar& bar, const platform::Json& entry, bool isDistance);
};

}  // namespace filter_options
