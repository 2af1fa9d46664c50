#include "Utils/RegionCodeUtil.h"

#include <chrono>
#include <utility>

#include "Utils/StringUtils.h"
#include "Utils/UserDefaultsUtils.h"
#include "platform/bundle/Bundle.h"
#include "platform/fs/FileManager.h"
#include "platform/intl/Utf.h"
#include "platform/runtime/Process.h"

namespace {

constexpr auto kReleaseDelay = std::chrono::seconds(90);
constexpr std::string_view kCityListKey = "CityList";
constexpr std::string_view kCountryCode = "100000";
constexpr size_t kCodeLength = 6;
constexpr size_t kNameStart = kCodeLength + 1;

// The first `count` characters (UTF-16 units, as the table's codes are measured); none for a shorter text.
std::optional<std::string> leading(std::string_view text, size_t count) {
  std::u16string units = platform::intl::toUtf16(text);
  if (units.size() < count) return std::nullopt;
  return platform::intl::toUtf8(std::u16string_view(units).substr(0, count));
}

std::optional<RegionRecord> parseLine(std::string line) {
  std::erase(line, '\r');
  std::u16string units = platform::intl::toUtf16(string_utils::trim(line));
  // A line too short to hold a code, a separator and a name (the empty line after a final line break, for one)
  // is no region.
  if (units.size() < kNameStart) return std::nullopt;
  std::u16string_view view(units);
  return RegionRecord{platform::intl::toUtf8(view.substr(0, kCodeLength)),
                      platform::intl::toUtf8(view.substr(kNameStart))};
}

// The stored list as records; none when the default holds no list or an empty one. Items that are not
// dictionaries with the two text entries are left out, so a damaged list finds nothing rather than falls back.
std::optional<std::vector<RegionRecord>> storedCityList() {
  std::optional<platform::PlistValue> stored = user_defaults_utils::objectUserForKey(kCityListKey);
  if (!stored || !stored->isArray() || stored->items().empty()) return std::nullopt;
  std::vector<RegionRecord> records;
  for (const platform::PlistValue& item : stored->items()) {
    std::optional<std::string> code = item.stringForKey("regionCode");
    std::optional<std::string> name = item.stringForKey("regionName");
    if (code && name) records.push_back(RegionRecord{std::move(*code), std::move(*name)});
  }
  return records;
}

}  // namespace

RegionCodeUtil& RegionCodeUtil::instance() { return platform::Process::current().singleton<RegionCodeUtil>(); }

std::vector<std::string> RegionCodeUtil::regionData() { return loadRegionData(); }

std::vector<RegionRecord> RegionCodeUtil::regionsArray() { return loadRegionsArray(); }

const std::vector<std::string>& RegionCodeUtil::loadRegionData() {
  if (!regionData_.empty()) return regionData_;
  std::optional<std::filesystem::path> path = platform::Bundle::main().pathForResource("region", "txt");
  std::optional<std::string> bytes = path ? platform::fs::readFile(*path) : std::nullopt;
  // A file that is not UTF-8 throughout gives no lines at all, as a damaged file should.
  if (!bytes || !platform::intl::isValidUtf8(*bytes)) return regionData_;

  std::string_view rest(*bytes);
  for (;;) {
    size_t end = rest.find('\n');
    regionData_.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  // A drop still waiting from an earlier load would cut this one short.
  dataDrop_.cancel();
  dataDrop_ = platform::Process::current().mainLoop().postAfter(kReleaseDelay, [this] { releaseData(); });
  return regionData_;
}

const std::vector<RegionRecord>& RegionCodeUtil::loadRegionsArray() {
  // The stored list is read on every call, so it wins over the file as soon as it is there.
  if (auto stored = storedCityList()) regionsArray_ = std::move(*stored);
  if (regionsArray_) return *regionsArray_;

  std::vector<RegionRecord> table;
  for (const std::string& line : loadRegionData()) {
    if (auto record = parseLine(line)) table.push_back(std::move(*record));
  }
  regionsArray_ = std::move(table);
  tableDrop_.cancel();
  tableDrop_ = platform::Process::current().mainLoop().postAfter(kReleaseDelay, [this] { releaseRegionsArray(); });
  return *regionsArray_;
}

std::optional<RegionRecord> RegionCodeUtil::findRegionByName(std::string_view name) {
  for (const RegionRecord& record : loadRegionsArray()) {
    if (record.regionName == name) return record;
  }
  return std::nullopt;
}

std::optional<RegionRecord> RegionCodeUtil::findRegionByCode(std::string_view code) {
  for (const RegionRecord& record : loadRegionsArray()) {
    if (record.regionCode == code) return record;
  }
  return std::nullopt;
}

std::vector<RegionRecord> RegionCodeUtil::findAllProvinces() {
  std::vector<RegionRecord> provinces;
  for (const RegionRecord& record : loadRegionsArray()) {
    if (record.regionCode != kCountryCode && record.regionCode.ends_with("0000")) provinces.push_back(record);
  }
  return provinces;
}

std::vector<RegionRecord> RegionCodeUtil::findRegionListByProvinceDict(const RegionRecord& province) {
  return othersSharingPrefix(province, 2, "");
}

std::vector<RegionRecord> RegionCodeUtil::findAllCitiesByDict(const RegionRecord& province) {
  return othersSharingPrefix(province, 2, "00");
}

std::vector<RegionRecord> RegionCodeUtil::findAllAreasByDict(const RegionRecord& city) {
  return othersSharingPrefix(city, 4, "");
}

std::vector<RegionRecord> RegionCodeUtil::othersSharingPrefix(const RegionRecord& except, size_t prefixLength,
                                                              std::string_view suffix) {
  std::vector<RegionRecord> found;
  // A record whose code is too short to have the prefix stands for no region, and has none below it.
  std::optional<std::string> prefix = leading(except.regionCode, prefixLength);
  if (!prefix) return found;
  for (const RegionRecord& record : loadRegionsArray()) {
    if (record.regionCode != except.regionCode && record.regionCode.starts_with(*prefix) &&
        record.regionCode.ends_with(suffix)) {
      found.push_back(record);
    }
  }
  return found;
}

void RegionCodeUtil::releaseData() { regionData_.clear(); }

void RegionCodeUtil::releaseRegionsArray() { regionsArray_.reset(); }
