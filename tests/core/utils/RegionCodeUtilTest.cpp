/*
 * Tests RegionCodeUtil, which reads lines of code and name from the bundle's region.txt, builds
 * RegionRecord tables from them, and answers lookups by name, by code and by code prefix for
 * provinces, cities and areas. Each fixture runs its own Process with a manual clock, so a test
 * advances time to check that the cached lines and the table are each dropped ninety seconds after
 * their own load. A CityList stored in user defaults replaces the file as the source of records.
 * The last two tests read the region file the app ships, in a default test process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Utils/RegionCodeUtil.h"
#include "Utils/UserDefaultsUtils.h"
#include "platform/plist/PlistValue.h"
#include "platform/runtime/Process.h"
#include "support/TestProcess.h"

namespace {

using namespace std::chrono_literals;

// One country line, then two provinces with their cities and districts, enough for each prefix
// lookup to have both matches and non-matches.
const char kSmallTable[] =
    "100000\t中国\n"
    "330000\t浙江省\n"
    "330100\t杭州市\n"
    "330102\t上城区\n"
    "330106\t西湖区\n"
    "330200\t宁波市\n"
    "330203\t海曙区\n"
    "340000\t安徽省\n"
    "340100\t合肥市\n"
    "340102\t瑶海区\n";

std::vector<std::string> codesOf(const std::vector<RegionRecord>& records) {
  std::vector<std::string> codes;
  for (const auto& record : records) codes.push_back(record.regionCode);
  return codes;
}

platform::PlistValue regionDictionary(const std::string& code, const std::string& name) {
  platform::PlistValue record = platform::PlistValue::dictionary();
  record.set("regionCode", code);
  record.set("regionName", name);
  return record;
}

// A Process whose bundle is a folder of the test's own, so each case writes the region file it needs.
class RegionCodeUtilTest : public ::testing::Test {
 protected:
  // mkdtemp gives each fixture its own folder. Aborting on failure stops the run, since no case
  // could work without the folder.
  RegionCodeUtilTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmo-region-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    std::filesystem::create_directories(root_ / "bundle");
    platform::ProcessOptions options;
    options.container = root_ / "container";
    options.bundle = root_ / "bundle";
    // With the manual clock, the ninety-second drops happen only when a test calls advance.
    options.clock = platform::ClockKind::Manual;
    process_ = std::make_unique<platform::Process>(options);
  }

  // The process is destroyed first, and only then are its folders removed.
  ~RegionCodeUtilTest() override {
    process_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  void writeRegionFile(const std::string& bytes) {
    // trunc makes each write replace the whole file rather than add to it.
    std::ofstream out(root_ / "bundle" / "region.txt", std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  void advance(platform::Duration d) { process_->mainLoop().advance(d); }

  RegionCodeUtil& util() { return RegionCodeUtil::instance(); }

 private:
  std::filesystem::path root_;
  std::unique_ptr<platform::Process> process_;
};

// Lines are trimmed of blanks and a final carriage return. The code and name may be split by a tab
// or a blank, and a trailing tab is dropped from the name.
TEST_F(RegionCodeUtilTest, ParsesCodeAndNameOfEveryLine) {
  writeRegionFile(
      "100000\t中国\r\n"      // a carriage return before the line break
      "330000 浙江省\n"       // a blank as the separator
      "  330100\t杭州市  \n"  // blanks around the line
      "330106\t西湖区\t\r\n"
      "330200\t宁波市");  // no final line break
  EXPECT_EQ(
      util().regionsArray(),
      (std::vector<RegionRecord>{
          {"100000", "中国"}, {"330000", "浙江省"}, {"330100", "杭州市"}, {"330106", "西湖区"}, {"330200", "宁波市"}}));
  // regionData splits on line breaks, so with no final break there is no trailing empty line and
  // the count stays at five.
  EXPECT_EQ(util().regionData().size(), 5u);
}

// Lines that have six or fewer characters after trimming, or a six-character code that is not all
// digits, give no record. Only two of these lines make records.
TEST_F(RegionCodeUtilTest, LinesTooShortForARegionAreSkippedAndNeverReadPast) {
  writeRegionFile(
      "\n"
      "33\n"
      "330000\n"   // six characters: a code without a name
      "330100 \n"  // seven before trimming, six after
      "\r\n"
      "　　　　　　　\n"  // ideographic spaces only
      "11000😀x\n"         // a surrogate pair across the end of the code
      "3301中国\n"        // six characters, not all digits
      "330106\t西湖区\n"
      "\n");
  std::vector<RegionRecord> table = util().regionsArray();
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].regionName, "x");
  EXPECT_EQ(table[1], (RegionRecord{"330106", "西湖区"}));
  EXPECT_EQ(util().findRegionByName("西湖区"), (RegionRecord{"330106", "西湖区"}));
}

TEST_F(RegionCodeUtilTest, AnUnreadableRegionFileGivesAnEmptyTable) {
  // A single malformed byte anywhere empties the whole table, not just its line. An empty file
  // does the same.
  for (const std::string& damaged : {std::string("330000\t浙江\xFF省\n330100\t杭州市\n"), std::string()}) {
    SCOPED_TRACE(damaged);
    writeRegionFile(damaged);
    // Both caches are released so that the file just rewritten is read again.
    util().releaseData();
    util().releaseRegionsArray();
    EXPECT_TRUE(util().regionsArray().empty());
    EXPECT_EQ(util().findRegionByName("杭州市"), std::nullopt);
    EXPECT_TRUE(util().findAllProvinces().empty());
  }
}

// No region.txt is written, so every lookup has nothing to search.
TEST_F(RegionCodeUtilTest, AMissingRegionFileFindsNothing) {
  EXPECT_TRUE(util().regionData().empty());
  EXPECT_EQ(util().findRegionByCode("330000"), std::nullopt);
  EXPECT_TRUE(util().findAllAreasByDict({"330100", "杭州市"}).empty());
}

// Names must match exactly and the first match wins. Codes must match in full, not as a prefix.
TEST_F(RegionCodeUtilTest, FindsSingleRegionsByNameAndCode) {
  writeRegionFile(std::string(kSmallTable) + "999999\t西湖区\n");
  EXPECT_EQ(util().findRegionByName("杭州市"), (RegionRecord{"330100", "杭州市"}));
  EXPECT_EQ(util().findRegionByName("西湖区"), (RegionRecord{"330106", "西湖区"})) << "the first of two";
  EXPECT_EQ(util().findRegionByName("杭州"), std::nullopt);
  EXPECT_EQ(util().findRegionByCode("340102"), (RegionRecord{"340102", "瑶海区"}));
  EXPECT_EQ(util().findRegionByCode("3401"), std::nullopt);
}

TEST_F(RegionCodeUtilTest, ListsByCodePrefixLeaveOutTheRecordAskedAbout) {
  writeRegionFile(kSmallTable);
  const RegionRecord zhejiang{"330000", "浙江省"};
  const RegionRecord hangzhou{"330100", "杭州市"};

  // Provinces are the records ending in 0000, apart from the country.
  EXPECT_EQ(codesOf(util().findAllProvinces()), (std::vector<std::string>{"330000", "340000"}))
      << "the country ends with 0000 too";
  // The province list takes every code with the province's first two digits and leaves out the
  // province itself.
  EXPECT_EQ(codesOf(util().findRegionListByProvinceDict(zhejiang)),
            (std::vector<std::string>{"330100", "330102", "330106", "330200", "330203"}));
  // Cities are codes with the same first two digits that end in 00. Areas are codes with the
  // city's first four digits, minus the city.
  EXPECT_EQ(codesOf(util().findAllCitiesByDict(zhejiang)), (std::vector<std::string>{"330100", "330200"}));
  EXPECT_EQ(codesOf(util().findAllAreasByDict(hangzhou)), (std::vector<std::string>{"330102", "330106"}));
  EXPECT_EQ(codesOf(util().findAllAreasByDict({"340100", "合肥市"})), (std::vector<std::string>{"340102"}));
  // Records too short to have the prefix, and prefixes nobody has.
  EXPECT_TRUE(util().findAllAreasByDict({"330", "?"}).empty());
  EXPECT_TRUE(util().findAllCitiesByDict({"3", "?"}).empty());
  // An empty code has no prefix to match against, so nothing is returned.
  EXPECT_TRUE(util().findRegionListByProvinceDict({"", ""}).empty());
  EXPECT_TRUE(util().findAllCitiesByDict({"500000", "重庆市"}).empty());
}

TEST_F(RegionCodeUtilTest, KeepsWhatItReadForNinetySecondsThenReadsTheFileAgain) {
  writeRegionFile("330100\t杭州市\n");
  EXPECT_TRUE(util().findRegionByName("杭州市"));
  writeRegionFile("330100\t杭州\n");

  // At 89 seconds the old reading is still cached. At exactly 90 seconds it is dropped, and the
  // next call reads the new file.
  advance(89s);
  EXPECT_TRUE(util().findRegionByName("杭州市"));
  EXPECT_FALSE(util().findRegionByName("杭州"));

  advance(1s);
  EXPECT_FALSE(util().findRegionByName("杭州市"));
  EXPECT_TRUE(util().findRegionByName("杭州"));

  // The new reading is kept for its own ninety seconds.
  writeRegionFile("330100\tHangzhou\n");
  advance(89s);
  EXPECT_TRUE(util().findRegionByName("杭州"));
  advance(1s);
  EXPECT_TRUE(util().findRegionByName("Hangzhou"));
}

// Lines are read at 0 seconds, and the table is built at 60 from those cached lines, giving A. At
// 90 seconds the lines drop, so at 100 regionData rereads B while the table lasts until 150, when
// it is rebuilt from B.
TEST_F(RegionCodeUtilTest, LinesAndTableAreDroppedNinetySecondsAfterTheirOwnLoads) {
  writeRegionFile("330100\tA\n");
  EXPECT_EQ(util().regionData(), (std::vector<std::string>{"330100\tA", ""}));
  writeRegionFile("330100\tB\n");
  advance(60s);
  EXPECT_EQ(util().regionsArray()[0].regionName, "A") << "the table is built from the lines already read";

  advance(40s);  // the lines are gone, the table is not
  EXPECT_EQ(util().regionsArray()[0].regionName, "A");
  EXPECT_EQ(util().regionData(), (std::vector<std::string>{"330100\tB", ""}));

  advance(50s);  // the table's own ninety seconds
  EXPECT_EQ(util().regionsArray()[0].regionName, "B");
}

// A drop still waiting from a load that was released early must not cut the next load short.
TEST_F(RegionCodeUtilTest, AReloadAfterAnEarlyReleaseKeepsItsOwnNinetySeconds) {
  // The first load at 0 seconds schedules its drop for 90. The release at 50 seconds and the
  // reload of B then start a fresh ninety seconds that last until 140.
  writeRegionFile("330100\tA\n");
  EXPECT_EQ(util().regionsArray()[0].regionName, "A");
  advance(50s);
  util().releaseData();
  util().releaseRegionsArray();
  writeRegionFile("330100\tB\n");
  EXPECT_EQ(util().regionsArray()[0].regionName, "B");
  writeRegionFile("330100\tC\n");

  advance(50s);  // past the first load's ninety seconds, within the second's
  // At 100 seconds the lines still hold B, even though the first load's drop time has passed.
  EXPECT_EQ(util().regionData()[0], "330100\tB");
  util().releaseData();  // so that only a table that was kept can still give B
  EXPECT_EQ(util().regionsArray()[0].regionName, "B");

  // At 140 seconds the reload's own time is up, so the table is rebuilt from the file, which now
  // holds C.
  advance(40s);
  EXPECT_EQ(util().regionsArray()[0].regionName, "C");
}

TEST_F(RegionCodeUtilTest, AStoredCityListWinsOverTheRegionFile) {
  writeRegionFile(kSmallTable);
  ASSERT_TRUE(util().findRegionByName("杭州市")) << "the file is in use before a list is stored";

  // Once a CityList is stored, lookups use only its records in place of the file.
  user_defaults_utils::setUserObject(platform::PlistValue::array({regionDictionary("440300", "深圳市")}), "CityList");
  EXPECT_EQ(util().findRegionByName("深圳市"), (RegionRecord{"440300", "深圳市"}));
  EXPECT_EQ(util().findRegionByName("杭州市"), std::nullopt) << "only the stored record is searched";
  EXPECT_EQ(util().regionsArray().size(), 1u);

  // The stored list is not dropped after ninety seconds the way the file's table is.
  advance(120s);
  EXPECT_EQ(util().regionsArray(), (std::vector<RegionRecord>{{"440300", "深圳市"}}));

  user_defaults_utils::setUserObject(
      platform::PlistValue::array({regionDictionary("440300", "深圳市"), regionDictionary("440305", "南山区")}),
      "CityList");
  // The list is read again from the defaults on the next call, so the added district is found.
  EXPECT_EQ(codesOf(util().findAllAreasByDict({"440300", "深圳市"})), (std::vector<std::string>{"440305"}))
      << "a changed list is read on the next call";
}

TEST_F(RegionCodeUtilTest, AStoredValueThatIsNoListOfRecordsNeverReachesTheTable) {
  writeRegionFile(kSmallTable);
  struct Case {
    const char* what;
    platform::PlistValue stored;
    bool archived;
    size_t expectedRecords;
  };
  platform::PlistValue oneGood = regionDictionary("440300", "深圳市");
  platform::PlistValue missingName = platform::PlistValue::dictionary();
  missingName.set("regionCode", "440300");
  platform::PlistValue numericCode = platform::PlistValue::dictionary();
  numericCode.set("regionCode", platform::PlistValue::integer(440300));
  numericCode.set("regionName", "深圳市");
  // An empty list, a non-list or data that is no archive fall back to the file's ten records. A
  // list that has only bad entries gives an empty table rather than falling back. Entries with a
  // missing name, a numeric code or no dictionary are skipped.
  const Case cases[] = {
      {"an empty list: the file", platform::PlistValue::array(), true, 10},
      {"a text, not a list: the file", platform::PlistValue("440300"), true, 10},
      {"data that is no archive: the file", platform::PlistValue::data("not an archive"), false, 10},
      {"only damaged entries: nothing", platform::PlistValue::array({"440300", missingName, numericCode}), true, 0},
      {"damaged entries are left out", platform::PlistValue::array({missingName, oneGood, "x"}), true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Archived cases go through setUserObject. The raw-data case uses setObject, so that the
    // stored bytes are not an archive.
    if (c.archived) {
      user_defaults_utils::setUserObject(c.stored, "CityList");
    } else {
      user_defaults_utils::setObject(c.stored, "CityList");
    }
    // Releases the table so that each case builds it afresh from the value just stored.
    util().releaseRegionsArray();
    EXPECT_EQ(util().regionsArray().size(), c.expectedRecords);
  }
}

// The region file the app ships.
TEST(RegionCodeUtilBundledTable, HoldsWellFormedUniqueCodesWithTheCountryFirst) {
  // A default TestProcess uses the app's own bundle, so this reads the shipped region file.
  velmo_test::TestProcess app;
  std::vector<std::string> lines = RegionCodeUtil::instance().regionData();
  ASSERT_GT(lines.size(), 3000u);
  EXPECT_EQ(lines.front(), "100000\t中国");
  EXPECT_EQ(lines.back(), "") << "the file ends with a line break";
  // Six ASCII digits, a tab, then a non-empty name with no tab, carriage return or blank.
  auto wellFormed = [](const std::string& line) {
    return line.size() > 7 &&
           std::all_of(line.begin(), line.begin() + 6, [](char c) { return c >= '0' && c <= '9'; }) &&
           line[6] == '\t' && line.find_first_of("\t\r ", 7) == std::string::npos;
  };
  // The last element is the empty piece after the final line break, so it is not checked.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_TRUE(wellFormed(lines[i])) << "line " << i + 1 << ": " << lines[i];
  }

  std::vector<RegionRecord> table = RegionCodeUtil::instance().regionsArray();
  // Every line except that empty last piece must give one record.
  ASSERT_EQ(table.size(), lines.size() - 1);
  std::set<std::string> codes;
  for (const auto& record : table) {
    EXPECT_TRUE(codes.insert(record.regionCode).second) << "twice: " << record.regionCode;
  }
  EXPECT_EQ(RegionCodeUtil::instance().findAllProvinces().size(), 34u);
}

TEST(RegionCodeUtilBundledTable, ListsTheDistrictsOfACity) {
  velmo_test::TestProcess app;
  RegionCodeUtil& util = RegionCodeUtil::instance();
  std::optional<RegionRecord> hangzhou = util.findRegionByName("杭州市");
  ASSERT_EQ(hangzhou, (RegionRecord{"330100", "杭州市"}));
  // Each district must share the city's first four digits and must not be the city itself.
  std::vector<RegionRecord> districts = util.findAllAreasByDict(*hangzhou);
  EXPECT_NE(std::find(districts.begin(), districts.end(), RegionRecord{"330106", "西湖区"}), districts.end());
  for (const auto& district : districts) {
    EXPECT_TRUE(district.regionCode.starts_with("3301") && district.regionCode != "330100") << district.regionCode;
  }
  EXPECT_EQ(util.findAllCitiesByDict(*util.findRegionByName("浙江省")).size(), 11u);
}

}  // namespace
