/*
 * Checks array_utils::sortArrayByKey, which returns a sorted copy of the records, ordered by the
 * value each one gives from valueForKey(key), ascending or descending. Numbers compare numerically
 * and texts compare as texts. Missing values come first, then numbers, then texts. Records with
 * equal values keep their input order in both directions. The input is left unchanged, and records
 * may also answer with a plain std::string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utils/ArrayUtils.h"

namespace {

using array_utils::KeyValue;

struct Record {
  std::string name;
  KeyValue date;
  KeyValue count;

  // Answers only "date" and "count". Any other key gives an empty KeyValue, which sorts as a
  // missing value.
  KeyValue valueForKey(std::string_view key) const {
    if (key == "date") return date;
    if (key == "count") return count;
    return {};
  }
  bool operator==(const Record&) const = default;
};

std::vector<std::string> names(const std::vector<Record>& records) {
  std::vector<std::string> result;
  result.reserve(records.size());
  for (const Record& record : records) result.push_back(record.name);
  return result;
}

const std::vector<Record> kRecords = {
    {"a", "2024-06-15 10:00:00", 10.0},
    {"b", "2024-06-15 09:00:00", 9.0},
    {"c", "2025-01-01 00:00:00", 100.0},
    {"d", "2024-06-15 10:00:00", 2.5},
};

TEST(ArrayUtils, SortsTextsAndNumbersEachByTheirOwnOrder) {
  using Names = std::vector<std::string>;
  // Ascending: b at 09:00 comes first, then a and d, which share 10:00 and stay in input order,
  // then c in 2025.
  EXPECT_EQ(names(array_utils::sortArrayByKey(kRecords, "date", true)), (Names{"b", "a", "d", "c"}));
  // Descending still keeps a before d, so equal values are not reversed.
  EXPECT_EQ(names(array_utils::sortArrayByKey(kRecords, "date", false)), (Names{"c", "a", "d", "b"}));
  // Numerically: 9 before 10 before 100, which as texts would be the other way round.
  EXPECT_EQ(names(array_utils::sortArrayByKey(kRecords, "count", true)), (Names{"d", "b", "a", "c"}));
  // Descending by number: 100, 10, 9, 2.5.
  EXPECT_EQ(names(array_utils::sortArrayByKey(kRecords, "count", false)), (Names{"c", "a", "b", "d"}));
}

TEST(ArrayUtils, TheInputIsLeftAsItWas) {
  const std::vector<Record> before = kRecords;
  const std::vector<Record> sorted = array_utils::sortArrayByKey(kRecords, "date", false);
  EXPECT_EQ(kRecords, before);
  EXPECT_EQ(sorted.size(), kRecords.size());
}

TEST(ArrayUtils, EqualValuesKeepTheirOrderInBothDirections) {
  using Names = std::vector<std::string>;
  // An unknown key gives every record the same (missing) value.
  EXPECT_EQ(names(array_utils::sortArrayByKey(kRecords, "nothing", true)), (Names{"a", "b", "c", "d"}));
  EXPECT_EQ(names(array_utils::sortArrayByKey(kRecords, "nothing", false)), (Names{"a", "b", "c", "d"}));
}

TEST(ArrayUtils, MissingValuesFirstThenNumbersThenTexts) {
  // "text" holds the string "7", yet it sorts after the number 8.0 because texts come after
  // numbers.
  const std::vector<Record> mixed = {{"text", {}, "7"}, {"number", {}, 8.0}, {"missing", {}, {}}};
  EXPECT_EQ(names(array_utils::sortArrayByKey(mixed, "count", true)),
            (std::vector<std::string>{"missing", "number", "text"}));
  EXPECT_TRUE(array_utils::sortArrayByKey(std::vector<Record>{}, "count", true).empty());
}

TEST(ArrayUtils, ARecordMayAnswerPlainTexts) {
  struct Message {
    std::string mid;
    std::string date;
    // Any key other than "date" answers with mid.
    std::string valueForKey(std::string_view key) const { return key == "date" ? date : mid; }
  };
  const std::vector<Message> messages = {{"1", "2024-06-14"}, {"2", "2024-06-16"}, {"3", "2024-06-15"}};
  const std::vector<Message> sorted = array_utils::sortArrayByKey(messages, "date", false);
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0].mid, "2");
  EXPECT_EQ(sorted[1].mid, "3");
  EXPECT_EQ(sorted[2].mid, "1");
}

}  // namespace
