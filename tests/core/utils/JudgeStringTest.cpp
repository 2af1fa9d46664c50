/*
 * Table-driven checks of the string validators, where each case pairs an input with its expected
 * verdict. expectAll runs one validator over a list and names the function and the input in any
 * failure. The mobile rule is also compared against the screens' regular expression for every
 * three-digit prefix. Credit numbers are completed by a local Luhn helper, and a final test feeds
 * malformed UTF-8, embedded NULs and very long inputs to every validator.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utils/JudgeString.h"
#include "platform/intl/RegularExpression.h"

namespace {

struct Case {
  std::string text;
  bool expected;
};

// Takes a plain function pointer, so each validator passed in must have the signature
// bool(std::string_view).
void expectAll(bool (*judge)(std::string_view), const std::vector<Case>& cases, const char* name) {
  for (const Case& c : cases) EXPECT_EQ(judge(c.text), c.expected) << name << "(\"" << c.text << "\")";
}

// The cases say the part after the last dot must be two to four ASCII letters, and non-ASCII or
// surrounding whitespace is refused.
TEST(JudgeString, Email) {
  expectAll(judge_string::isValidateEmail,
            {
                {"a@b.cn", true},
                {"first.last+tag%x@mail.example-host.com", true},
                {"USER_1@EXAMPLE.ORG", true},
                {"a@b.info", true},
                {"a@b.c", false},       // one letter after the last dot
                {"a@b.museum", false},  // more than four
                {"a@b.c0m", false},
                {"@b.cn", false},
                {"a@mail.b.cn", true},
                {"a@b", false},
                {"a b@c.cn", false},
                {"a@b.cn\n", false},
                {" a@b.cn", false},
                {"张@b.cn", false},
                {"", false},
            },
            "isValidateEmail");
}

// The accepted cases are eleven ASCII digits whose first three digits are in the allowed set.
// Every other length, separator or non-ASCII digit is refused.
TEST(JudgeString, Mobile) {
  expectAll(judge_string::isValidateMobile,
            {
                {"13012345678", true},   {"13912345678", true},     {"14712345678", true},
                {"15012345678", true},   {"15912345678", true},     {"17012345678", true},
                {"17612345678", true},   {"17712345678", true},     {"17812345678", true},
                {"18012345678", true},   {"18912345678", true},     {"15412345678", false},
                {"14512345678", false},  {"17112345678", false},    {"17512345678", false},
                {"12012345678", false},  {"19912345678", false},    {"1381234567", false},  // ten digits
                {"138123456789", false},                                                    // twelve
                {"18,12345678", false},   // the pattern's "[0,0-9]" would take the comma
                {"13８12345678", false},  // a full-width digit, which "\d" would take
                {"1381234567٨", false},   // an Arabic-Indic digit
                {" 13812345678", false}, {"+8613812345678", false}, {"", false},
            },
            "isValidateMobile");
}

// The digit rule is the screens' pattern over ASCII digits, for every prefix of three digits.
TEST(JudgeString, MobileTakesWhatThePatternTakesOverAsciiDigits) {
  const platform::intl::RegularExpression pattern(
      R"(^((13[0-9])|(147)|(170)|(176)|(177)|(178)|(15[^4,\D])|(18[0,0-9]))\d{8}$)");
  // 1000 + prefix always has four digits, and dropping the leading "1" keeps leading zeros: prefix
  // 7 gives "1007", then "007", then "00712345678".
  for (int prefix = 0; prefix < 1000; ++prefix) {
    std::string number = std::to_string(1000 + prefix).substr(1) + "12345678";
    // The two must agree for refused prefixes as much as for accepted ones, over ASCII input only.
    EXPECT_EQ(judge_string::isValidateMobile(number), pattern.matches(number)) << number;
  }
}

// The cases say six characters of ASCII letters, digits or underscores, beginning with a letter.
TEST(JudgeString, CarNumber) {
  expectAll(judge_string::isValidateCarNo,
            {
                {"A12345", true},
                {"a_bc_9", true},
                {"ZZZZZZ", true},
                {"123456", false},
                {"_12345", false},
                {"A1234", false},
                {"A123456", false},
                {"京A1234", false},
                {"A1234-", false},
                {"", false},
            },
            "isValidateCarNo");
}

TEST(JudgeString, AsciiDigitsOnly) {
  // One list serves both validators, which must treat the same inputs the same way: only ASCII
  // digits, with the empty string accepted. The NUL case needs the length argument, because a
  // plain literal would end at the NUL.
  const std::vector<Case> cases = {
      {"", true},    {"0", true},   {"012345", true}, {"12a", false}, {"１", false},   {" 1", false},
      {"1 ", false}, {"-1", false}, {"1.0", false},   {"٣", false},   {"\xff", false}, {std::string("1\0", 2), false},
  };
  expectAll(judge_string::isValidateQQNumber, cases, "isValidateQQNumber");
  expectAll(judge_string::isValidNumber, cases, "isValidNumber");
}

TEST(JudgeString, PureInt) {
  // A leading sign and surrounding whitespace, including the ideographic space U+3000, are
  // allowed. Full-width digits and any inner character are not.
  expectAll(judge_string::isPureInt,
            {
                {"12", true},
                {"-12", true},
                {"+5", true},
                {"0", true},
                {"  42 \n", true},
                {"\u300042\u3000", true},
                {"99999999999999999999", true},  // the scanner saturates and still reads one integer
                {"1.5", false},
                {"12a", false},
                {"a12", false},
                {"1 2", false},
                {"-", false},
                {"+-5", false},
                {"", false},
                {"   ", false},
                {"１２", false},
                {"\xff", false},
            },
            "isPureInt");
}

TEST(JudgeString, PureFloat) {
  // Decimal and exponent forms pass, with digits on at least one side of the point. Named values
  // such as nan and inf, and hex floats, are refused.
  expectAll(judge_string::isPureFloat,
            {
                {"1.5", true},  {"-1.5", true},   {"+0.25", true},  {"12", true},     {".5", true},   {"5.", true},
                {"-.5", true},  {"1e3", true},    {"1.5E-3", true}, {" 2.5\t", true}, {"1e", false},  {"1e+", false},
                {".", false},   {"-", false},     {"1.5.2", false}, {"1,5", false},   {"abc", false}, {"nan", false},
                {"inf", false}, {"0x1p3", false}, {"", false},      {"\xff", false},
            },
            "isPureFloat");
}

// An empty prefix matches any non-empty text, but empty text matches nothing, not even an empty
// prefix.
TEST(JudgeString, StartWithString) {
  const struct {
    std::string text, prefix;
    bool expected;
  } cases[] = {
      {"4111111111111111", "4", true},
      {"abc", "ab", true},
      {"abc", "abc", true},
      {"ab", "abc", false},  // a prefix longer than the text
      {"abc", "", true},
      {"", "", false},
      {"", "a", false},
      {"Abc", "ab", false},  // exact, not caseless
      {"中文", "中", true},
      {"\xff", "\xff", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(judge_string::isStartWithString(c.text, c.prefix), c.expected) << c.text << " / " << c.prefix;
  }
}

TEST(JudgeString, AllChinese) {
  // Empty text passes. Every character must lie in U+4E00 to U+9FFF, so punctuation, blanks and
  // truncated bytes fail.
  expectAll(judge_string::isAllChinese,
            {
                {"", true},
                {"中文", true},
                {"\u4E00\u9FFF", true},
                {"中a", false},
                {"中，", false},  // full-width comma
                {"中。", false},
                {"\u4DFF", false},
                {"\uA000", false},
                {"𠀀", false},  // beyond the BMP: its surrogate halves lie outside the range
                {"中 文", false},
                {"\xe4\xb8", false},
            },
            "isAllChinese");
}

// The comparison is caseless and done per character. An empty part matches any text, including
// empty text, unlike isStartWithString.
TEST(JudgeString, DoesContainTextIsACaselessPrefixTest) {
  const struct {
    std::string text, part;
    bool expected;
  } cases[] = {
      {"Zhang San", "zh", true},
      {"zhang", "ZHA", true},
      {"王五", "王", true},
      {"\u212Bngstr\u00F6m", "\u00E5", true},  // the Ångström sign is the letter Å
      {"xab", "ab", false},                    // only the start counts
      {"a", "ab", false},                      // shorter than the part
      {"", "a", false},
      {"ab", "", true},
      {"", "", true},
      {"\xff", "\xff", true},
      {"😀x", "\xF0\x9F\x98", false},  // a cut character is no prefix of a whole one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(judge_string::doesContainText(c.text, c.part), c.expected) << c.text << " / " << c.part;
  }
}

TEST(JudgeString, HasfixNumber) {
  // Only an ASCII digit as the first byte counts.
  expectAll(judge_string::isHasfixNumber,
            {{"0abc", true}, {"9", true}, {"a1", false}, {"", false}, {"１", false}, {" 1", false}, {"\xff", false}},
            "isHasfixNumber");
}

// Completes 15 digits with the Luhn check digit.
std::string withCheckDigit(const std::string& fifteen) {
  // Even positions are doubled because appending the check digit at position 15 makes them every
  // second digit counted from the right.
  int total = 0;
  for (size_t i = 0; i < fifteen.size(); ++i) {
    int digit = fifteen[i] - '0';
    // A doubled digit above nine loses nine: 8 becomes 16 and then 7.
    if (i % 2 == 0) digit = digit * 2 > 9 ? digit * 2 - 9 : digit * 2;
    total += digit;
  }
  // For "411111111111111" the doubled places give 8 + 7 × 2 = 22 and the rest 7 × 1 = 7, so the
  // total is 29, and (10 − 9) % 10 = 1 is appended. The outer % 10 turns a total that is already a
  // multiple of ten into 0, not 10.
  return fifteen + static_cast<char>('0' + (10 - total % 10) % 10);
}

// The cases say sixteen ASCII digits with a valid Luhn total, where starts such as 34, 36, 37, 38,
// 300, 305 and 3095 are refused even with a good check digit.
TEST(JudgeString, CreditCardNumbers) {
  ASSERT_EQ(withCheckDigit("411111111111111"), "4111111111111111");
  expectAll(judge_string::isValidCreditNumber,
            {
                {"4111111111111111", true},
                {"5500000000000004", true},
                {"4539578763621486", true},
                {withCheckDigit("622202100112345"), true},
                {"4111111111111112", false},  // Luhn total not a multiple of ten
                {"4539578763621487", false},
                {withCheckDigit("361234567890123"), false},
                {withCheckDigit("381234567890123"), false},
                {withCheckDigit("300123456789012"), false},
                {withCheckDigit("305123456789012"), false},
                {withCheckDigit("309512345678901"), false},
                {withCheckDigit("341234567890123"), false},
                {withCheckDigit("371234567890123"), false},
                {withCheckDigit("306123456789012"), true},  // 306 is not among the refused starts
                {"30569309025904", false},                  // a 14-digit Diners Club number
                {"378282246310005", false},                 // a 15-digit American Express number
                {"4222222222222", false},                   // 13 digits
                {"41111111111111110", false},               // 17 digits
                {"411111111111111a", false},
                {"4111 1111 1111 1111", false},
                {"", false},
                {"\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", false},
            },
            "isValidCreditNumber");
}

// Each validator must return, not crash, on these inputs. A text is still a prefix of itself even
// when its bytes are malformed.
TEST(JudgeString, DamagedTextsNeverBreakTheValidators) {
  for (const std::string& text : {std::string("\xff"), std::string("\xed\xa0\x80"), std::string("a\xe4\xb8"),
                                  std::string("\0\0", 2), std::string(100'000, '\x80'), std::string(50'000, 'a')}) {
    EXPECT_FALSE(judge_string::isValidateEmail(text));
    EXPECT_FALSE(judge_string::isValidateMobile(text));
    EXPECT_FALSE(judge_string::isValidateCarNo(text));
    EXPECT_FALSE(judge_string::isValidNumber(text));
    EXPECT_FALSE(judge_string::isPureInt(text));
    EXPECT_FALSE(judge_string::isPureFloat(text));
    EXPECT_TRUE(judge_string::isStartWithString(text, text));
    EXPECT_FALSE(judge_string::isAllChinese(text));
    EXPECT_TRUE(judge_string::doesContainText(text, text));
    EXPECT_FALSE(judge_string::isHasfixNumber(text));
    EXPECT_FALSE(judge_string::isValidCreditNumber(text));
  }
}

}  // namespace
