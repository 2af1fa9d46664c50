/*
 * Converts filter options between the server's JSON, the user defaults' property lists and the
 * lists' own filter state. Every function reads values through text, so a key holding a number is
 * shown and sent as digits. fromJson, fromPlist and areasOfCurrentCity cap their results at
 * kMaxOptions. ListFilter turns a chosen option into the distance, district and sort the request
 * uses, and into the title CustomFilterBar shows.
 */
#include "merchants/FilterOptions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "Utils/RegionCodeUtil.h"
#include "core/session/BaiduLocationManager.h"
#include "views/CustomFilterBar.h"

namespace filter_options {

std::string text(const platform::Json& entry, std::string_view key) {
  // Arrays, null and other non-objects give the empty text.
  if (!entry.is_object()) return {};
  const auto value = entry.find(key);
  if (value == entry.end()) return {};
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number_integer()) return std::to_string(value->get<int64_t>());
  if (value->is_number_unsigned()) return std::to_string(value->get<uint64_t>());
  if (value->is_number_float()) {
    const double number = value->get<double>();
    // Infinity and NaN have no text form to send, so they give the empty text.
    if (!std::isfinite(number)) return {};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", number);
    // The shortest form that reads back as the same number.
    for (int digits = 1; digits <= 17; ++digits) {
      char shorter[32];
      std::snprintf(shorter, sizeof shorter, "%.*g", digits, number);
      // Example: 0.1 printed with one digit is "0.1", which reads back equal, so that is returned
      // instead of the 17-digit "0.10000000000000001".
      if (std::strtod(shorter, nullptr) == number) return shorter;
    }
    return buffer;
  }
  return {};
}

std::vector<platform::Json> fromJson(const platform::Json& list) {
  std::vector<platform::Json> options;
  if (!list.is_array()) return options;
  for (const platform::Json& entry : list) {
    // The cap is checked before adding, so at most kMaxOptions entries come through; entries that
    // are not dictionaries are skipped and do not count.
    if (options.size() == kMaxOptions) break;
    if (entry.is_object()) options.push_back(entry);
  }
  return options;
}

platform::PlistValue toPlist(const std::vector<platform::Json>& options) {
  auto list = platform::PlistValue::array();
  for (const platform::Json& option : options) {
    // Options that are not dictionaries are dropped, and there is no cap here. Within a
    // dictionary, keys holding null, arrays, objects or non-finite numbers are left out; only
    // text, booleans, whole numbers and finite reals are written.
    if (!option.is_object()) continue;
    auto entry = platform::PlistValue::dictionary();
    for (const auto& [key, value] : option.items()) {
      if (value.is_string()) {
        entry.set(key, platform::PlistValue(value.get<std::string>()));
      } else if (value.is_boolean()) {
        entry.set(key, platform::PlistValue::boolean(value.get<bool>()));
      } else if (value.is_number_integer()) {
        entry.set(key, platform::PlistValue::integer(value.get<int64_t>()));
      } else if (value.is_number_float() && std::isfinite(value.get<double>())) {
        entry.set(key, platform::PlistValue::real(value.get<double>()));
      }
    }
    list.append(std::move(entry));
  }
  return list;
}

std::vector<platform::Json> fromPlist(const std::optional<platform::PlistValue>& value) {
  std::vector<platform::Json> options;
  if (!value || !value->isArray()) return options;
  for (const platform::PlistValue& item : value->items()) {
    if (options.size() == kMaxOptions) break;
    if (!item.isDictionary()) continue;
    platform::Json option = platform::Json::object();
    for (const platform::PlistEntry& entry : item.entries()) {
      const platform::PlistValue& field = entry.value;
      if (const std::string* string = field.asString()) {
        option[entry.key] = *string;
      } else if (field.type() == platform::PlistValue::Type::Boolean) {
        option[entry.key] = field.asBool().value_or(false);
      } else if (field.type() == platform::PlistValue::Type::Integer) {
        option[entry.key] = field.asInteger().value_or(0);
      } else if (field.type() == platform::PlistValue::Type::Real) {
        option[entry.key] = field.asReal().value_or(0);
      }
    }
    // A dictionary whose keys were all left out still becomes an empty option.
    options.push_back(std::move(option));
  }
  return options;
}

std::vector<platform::Json> areasOfCurrentCity() {
  std::vector<platform::Json> areas;
  const auto& place = BaiduLocationManager::instance().locationModel();
  if (!place || place->city.empty()) return areas;
  auto& regions = RegionCodeUtil::instance();
  const auto city = regions.findRegionByName(place->city);
  if (!city) return areas;
  for (const RegionRecord& area : regions.findAllAreasByDict(*city)) {
    if (areas.size() == kMaxOptions) break;
    // Each area carries both its name and its code; distanceChoice later reads only the name.
    areas.push_back(platform::Json{{"regionName", area.regionName}, {"regionCode", area.regionCode}});
  }
  return areas;
}

DistanceChoice distanceChoice(const platform::Json& entry, bool isDistance) {
  // The district is empty text rather than unset, so ListFilter's district becomes set but empty.
  if (isDistance) return {text(entry, "text"), text(entry, "target"), std::string()};
  const std::string area = text(entry, "regionName");
  // Example: {"regionName":"A"} gives the title "A", an empty distance and the district "A".
  return {area, std::string(), area};
}

const platform::Json* optionAt(const std::vector<platform::Json>& options, long index) {
  // Checking the sign first keeps a negative index from turning into a huge size_t.
  if (index < 0 || static_cast<size_t>(index) >= options.size()) return nullptr;
  return &options[static_cast<size_t>(index)];
}

void ListFilter::startWithWidest(const std::vector<platform::Json>& distances, const std::string& fallback) {
  // Example: with targets "1000" then "5000", the list starts within "5000". An empty list, or an
  // empty last target, uses fallback.
  distance = distances.empty() ? std::string() : text(distances.back(), "target");
  if (distance->empty()) distance = fallback;
}

std::string ListFilter::chooseDistance(const platform::Json& entry, bool isDistance) {
  auto choice = distanceChoice(entry, isDistance);
  distance = std::move(choice.distance);
  district = std::move(choice.district);
  // Both fields are written on every choice, so an earlier area or distance does not linger.
  return std::move(choice.title);
}

std::optional<std::string> ListFilter::chooseSort(const std::vector<platform::Json>& sorts, long index) {
  const platform::Json* option = optionAt(sorts, index);
  if (!option) return std::nullopt;
  sort = text(*option, "target");
  return text(*option, "text");
}

bool ListFilter::takeSort(CustomFilterBar& bar, const std::vector<platform::Json>& sorts, long index) {
  const auto title = chooseSort(sorts, index);
  // When the row is gone, the bar is left untouched with its drop-down still open.
  if (!title) return false;
  bar.changeTitle(*title);
  bar.hideExtendedView();
  return true;
}

void ListFilter::takeDistance(CustomFilterBar& bar, const platform::Json& entry, bool isDistance) {
  // Unlike takeSort there is no index to check here, because the caller hands over the entry
  // itself.
  bar.changeTitle(chooseDistance(entry, isDistance));
  bar.hideExtendedView();
}

}  // namespace filter_options
