// The country's administrative regions (provinces, cities, districts) by name, by code and by code prefix, for
// the district filters of the merchant lists. The table comes from the bundle resource "region.txt" unless the
// user defaults hold a list under "CityList", and what is read from the file is dropped 90 seconds later so
// the table takes memory only while it is in use. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/RunLoop.h"

namespace platform {
class Process;
}

// One region: its six-digit code and its name. A province's code ends in "0000", a city's in "00".
struct RegionRecord {
  std::string regionCode;
  std::string regionName;
  bool operator==(const RegionRecord& other) const = default;
};

class RegionCodeUtil {
 public:
  static RegionCodeUtil& instance();

  // Every result is the caller's own copy, so it outlives the drops.

  // The lines of the region file, read on first use; empty when it is missing or is not UTF-8.
  std::vector<std::string> regionData();
  // The stored "CityList" when it holds a list with at least one record, otherwise the parsed region file.
  std::vector<RegionRecord> regionsArray();

  std::optional<RegionRecord> findRegionByName(std::string_view name);
  std::optional<RegionRecord> findRegionByCode(std::string_view code);
  // Every province: codes ending in "0000", the country ("100000") left out.
  std::vector<RegionRecord> findAllProvinces();
  // Every record sharing the province's first two digits: its cities and their districts.
  std::vector<RegionRecord> findRegionListByProvinceDict(const RegionRecord& province);
  // The province's cities: records sharing its first two digits whose codes end in "00".
  std::vector<RegionRecord> findAllCitiesByDict(const RegionRecord& province);
  // The city's districts: records sharing its first four digits.
  std::vector<RegionRecord> findAllAreasByDict(const RegionRecord& city);

  void releaseData();
  void releaseRegionsArray();

 private:
  friend class platform::Process;
  RegionCodeUtil() = default;

  const std::vector<std::string>& loadRegionData();
  const std::vector<RegionRecord>& loadRegionsArray();
  // The records other than `except` whose codes begin with the first `prefixLength` characters of its code and
  // end with `suffix`.
  std::vector<RegionRecord> othersSharingPrefix(const RegionRecord& except, size_t prefixLength,
                                                std::string_view suffix);

  std::vector<std::string> regionData_;
  std::optional<std::vector<RegionRecord>> regionsArray_;
  platform::TaskHandle dataDrop_;
  platform::TaskHandle tableDrop_;
};
