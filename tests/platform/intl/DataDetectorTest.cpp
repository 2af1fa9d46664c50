// The data detector behind message bubbles: what it finds in texts people send, where, and what each match
// leads to; and that hostile texts stay bounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/intl/DataDetector.h"

namespace {

using platform::intl::DataDetector;
using platform::intl::DataDetectorMatch;
using platform::intl::DataDetectorType;
using platform::intl::DataDetectorTypeDate;
using platform::intl::DataDetectorTypeLink;
using platform::intl::DataDetectorTypePhoneNumber;

// Every detector type, the default mask for dataDetectorFind.
constexpr unsigned long kAllDetectorTypes = DataDetectorTypeDate | DataDetectorTypeLink | DataDetectorTypePhoneNumber;

struct DataDetectorFound {
  DataDetectorType type;
  std::string written;
  std::string value;
};

std::vector<DataDetectorFound> dataDetectorFind(const std::string& text, unsigned long types = kAllDetectorTypes) {
  std::vector<DataDetectorFound> found;
  for (const DataDetectorMatch& m : DataDetector(types).matchesInString(text)) {
    // location and length are taken as byte offsets into the UTF-8 string, which the ill-formed
    // UTF-8 test checks.
    found.push_back({m.type, text.substr(m.location, m.length), m.value});
  }
  return found;
}

TEST(DataDetectorTest, FindsLinksPhoneNumbersAndDatesInMessageTexts) {
  struct Case {
    std::string text;
    std::vector<DataDetectorFound> expected;
  };
  const std::vector<Case> cases = {
      {"看看 https://velmo.example.com/a?b=1 吧",
       {{DataDetectorTypeLink, "https://velmo.example.com/a?b=1", "https://velmo.example.com/a?b=1"}}},
      {"官网www.velmo.cn，欢迎", {{DataDetectorTypeLink, "www.velmo.cn", "http://www.velmo.cn"}}},
      {"see velmo.com.", {{DataDetectorTypeLink, "velmo.com", "http://velmo.com"}}},
      {"mail me: ann@velmo.cn", {{DataDetectorTypeLink, "ann@velmo.cn", "mailto:ann@velmo.cn"}}},
      {"电话13800138000找我", {{DataDetectorTypePhoneNumber, "13800138000", "13800138000"}}},
      {"call +86 138 0013 8000", {{DataDetectorTypePhoneNumber, "+86 138 0013 8000", "+86 138 0013 8000"}}},
      {"座机 010-62345678", {{DataDetectorTypePhoneNumber, "010-62345678", "010-62345678"}}},
      {"2026-12-13 见", {{DataDetectorTypeDate, "2026-12-13", "2026-12-13"}}},
      {"12月24日晚上8点聚餐", {{DataDetectorTypeDate, "12月24日晚上8点", "12月24日晚上8点"}}},
      {"明天下午3:30开会", {{DataDetectorTypeDate, "明天下午3:30", "明天下午3:30"}}},
      {"see you tomorrow", {{DataDetectorTypeDate, "tomorrow", "tomorrow"}}},
      {"no items here, 12345 or 3.14", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const auto found = dataDetectorFind(c.text);
    // ASSERT rather than EXPECT on the size, so the indexing below never runs past either vector.
    ASSERT_EQ(found.size(), c.expected.size()) << c.text;
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].type, c.expected[i].type) << c.text;
      EXPECT_EQ(found[i].written, c.expected[i].written) << c.text;
      EXPECT_EQ(found[i].value, c.expected[i].value) << c.text;
    }
  }
}

TEST(DataDetectorTest, MatchesComeInTextOrderWithoutOverlapsAndOnlyOfTheAskedTypes) {
  // The link contains an 11-digit number, so the result depends on whether links are asked for.
  const std::string text = "明天 10:00 去 http://a.cn/13800138000 或打 13900139000";
  const auto all = dataDetectorFind(text);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].written, "明天 10:00");
  EXPECT_EQ(all[1].written, "http://a.cn/13800138000") << "the number inside the link is the link's";
  EXPECT_EQ(all[2].written, "13900139000");

  const auto phones = dataDetectorFind(text, DataDetectorTypePhoneNumber);
  // With only phone numbers enabled, the number inside the address is found too, giving 2.
  ASSERT_EQ(phones.size(), 2u) << "without links asked for, the number in the address counts";
  // A mask of 0 enables no type and yields no matches.
  EXPECT_EQ(DataDetector(0).matchesInString(text).size(), 0u);
}

TEST(DataDetectorTest, RangesAreBytesOfTheTextAlsoAfterIllFormedUtf8) {
  // Two invalid leading bytes; the match must still start at the byte where "138" begins.
  const std::string text = std::string("\xff\xfe") + "好 13800138000";
  const auto found = DataDetector(DataDetectorTypePhoneNumber).matchesInString(text);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].location, text.find("138"));
  EXPECT_EQ(found[0].length, 11u);
}

TEST(DataDetectorTest, AHostileTextGivesABoundedNumberOfMatches) {
  std::string text;
  // 2000 repeats, each holding a link and a phone number, far more candidates than the cap; the
  // result stops at exactly kMaxMatches.
  for (int i = 0; i < 2000; ++i) text += "a.cn 13800138000 ";
  const auto found = DataDetector(kAllDetectorTypes).matchesInString(text);
  EXPECT_EQ(found.size(), DataDetector::kMaxMatches);
}

}  // namespace
