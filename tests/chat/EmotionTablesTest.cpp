// The chat's emotion groups, its emoji tables and the emoji text conversion.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "chat/Emoji.h"
#include "chat/EmojiEmoticons.h"
#include "chat/EmotionUtils.h"
#include "support/TestProcess.h"

namespace {

// The UTF-8 text of one code point.
std::string utf8(char32_t c) {
  std::string s;
  // Follows the UTF-8 byte layout: one byte below 0x80, two below 0x800, three below 0x10000, four
  // otherwise. For example, 0x1F600 gives F0 9F 98 80 and 0x3FFFF gives F0 BF BF BF. The tests
  // build expected texts from code points with it instead of writing the bytes out.
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    // The two-byte form puts the top five of eleven bits after the 110 marker, and the low six
    // after 10.
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // The four-byte form puts the top three of 21 bits in 11110xxx, then three continuation bytes
    // of six bits each. For 0x1F600 these are 0x00, 0x1F, 0x18 and 0x00, giving F0 9F 98 80.
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// The character's Unicode name as a method name: lower camel case, spaces and hyphens dropped.
std::string camelName(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  char name[256];
  // ICU writes the character's Unicode name into the buffer. If the lookup fails, the status check
  // in the loop yields an empty string rather than a partial name.
  u_charName(static_cast<UChar32>(c), U_UNICODE_CHAR_NAME, name, sizeof name, &status);
  std::string out;
  bool upper = false;
  for (const char* p = name; U_SUCCESS(status) && *p; ++p) {
    // A space or hyphen is dropped and capitalises the next letter, except at the start. So "FACE
    // WITH NO GOOD GESTURE" becomes faceWithNoGoodGesture.
    if (*p == ' ' || *p == '-') {
      upper = !out.empty();
      continue;
    }
    // Every letter is lowered first, because ICU names are upper case. Only the letter after a
    // separator is raised again.
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(lower))) : lower;
    upper = false;
  }
  return out;
}

// The test without pictures does not use this fixture, because it builds its own test process over
// an empty bundle directory.
class EmotionTablesTest : public velmo_test::ProcessTest {};

TEST_F(EmotionTablesTest, TheCustomEmotionsAreOneGroupInPanelOrderWithTheirPictures) {
  const auto names = EmotionUtils::getCustomEmotions();
  ASSERT_EQ(names.size(), 53u);
  // A set of the names must be as large as the list, so no name occurs twice. This holds even
  // where several pictures share a number, as 0260 does for Film and Phone below.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 53u) << "names repeat although 0260 does";
  const auto groups = EmotionUtils::getCustomEmotionManagers();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->emotionName, "表情");
  const auto& emotions = groups[0]->emotions;
  ASSERT_EQ(emotions.size(), 53u);
  EXPECT_EQ(emotions.front()->emotionPath, "def_0000happy");
  EXPECT_EQ(emotions[1]->emotionPath, "def_0070Sad") << "panel order, not number order";
  EXPECT_EQ(emotions[47]->emotionPath, "def_0260Film");
  EXPECT_EQ(emotions[50]->emotionPath, "def_0260Phone");
  EXPECT_EQ(emotions.back()->emotionPath, "def_0145Hug");
  // Each picture is named "def_" plus the entry at the same index of getCustomEmotions. The two
  // lists therefore have the same order.
  for (size_t i = 0; i < emotions.size(); ++i) {
    ASSERT_TRUE(emotions[i]->emotionConverPhoto) << names[i] << ": the bundle ships every picture";
    EXPECT_EQ(emotions[i]->emotionConverPhoto->name(), "def_" + names[i]);
    EXPECT_EQ(emotions[i]->emotionConverPhoto->size(), (ui::Size{60, 60})) << "drawn at the grid's item size";
  }
  EXPECT_NE(EmotionUtils::getCustomEmotionManagers()[0], groups[0]) << "every call makes new groups";
}

TEST(EmotionTablesWithoutPicturesTest, AMissingPictureLeavesTheEmotionListedWithoutOne) {
  // A bundle without the pictures and the animated files.
  const auto bundle = std::filesystem::temp_directory_path() / ("velmo-emotion-bundle-" + std::to_string(::getpid()));
  // The directory name carries the process id, so separate test processes do not share it. The
  // directory is left empty, so no picture or animated file can be found.
  std::filesystem::create_directories(bundle);
  {
    // The inner scope destroys the test process before the directory is removed below.
    velmo_test::TestProcess app(bundle);
    const auto custom = EmotionUtils::getCustomEmotionManagers()[0]->emotions;
    ASSERT_EQ(custom.size(), 53u);
    // The picture is missing, but the path is still the emotion's name. So the path comes from the
    // table, not from a file on disk.
    EXPECT_FALSE(custom[0]->emotionConverPhoto);
    EXPECT_EQ(custom[0]->emotionPath, "def_0000happy");
    const auto gif = EmotionUtils::getGifEmotions()[0]->emotions;
    ASSERT_EQ(gif.size(), 32u);
    EXPECT_FALSE(gif[0]->emotionConverPhoto);
    // Unlike the custom group, an animated emotion whose file is absent gets no path at all.
    EXPECT_EQ(gif[0]->emotionPath, std::nullopt);
  }
  std::filesystem::remove_all(bundle);
}

TEST_F(EmotionTablesTest, TheCodeAndAnimatedGroupsNameTheirPicturesAfterTheirRows) {
  const auto codes = EmotionUtils::getEmotionCodes();
  ASSERT_EQ(codes.size(), 33u);
  EXPECT_EQ(codes.front(), "\\u1f60a");
  EXPECT_EQ(codes[9], "\\u1f601");
  EXPECT_EQ(codes.back(), "\\u1f44f");
  // Each code is a backslash, a lower-case u and five hex digits, seven characters in all. The
  // conversion test below relies on that fixed length.
  for (const auto& code : codes) EXPECT_EQ(code.size(), 7u) << code;
  const auto byCode = EmotionUtils::getEmotionManagers();
  ASSERT_EQ(byCode.size(), 1u);
  EXPECT_EQ(byCode[0]->emotionName, "表情");
  ASSERT_EQ(byCode[0]->emotions.size(), 33u);
  EXPECT_EQ(byCode[0]->emotions[0]->emotionPath, "\\u1f60a");
  ASSERT_TRUE(byCode[0]->emotions[0]->emotionConverPhoto);
  // The picture name is the code without its leading backslash.
  EXPECT_EQ(byCode[0]->emotions[0]->emotionConverPhoto->name(), "u1f60a");

  const auto gif = EmotionUtils::getGifEmotions();
  ASSERT_EQ(gif.size(), 1u);
  const auto& emotions = gif[0]->emotions;
  ASSERT_EQ(emotions.size(), 32u);
  // The indexes cover both ends and the 15/16 boundary. Picture names repeat every 16 rows and
  // files alternate every row. For example, row 16 gives section0_emotion0 and Demo0.gif, and row
  // 31 gives section0_emotion15 and Demo1.gif.
  for (size_t i : {0u, 1u, 15u, 16u, 31u}) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(emotions[i]->emotionConverPhoto);
    EXPECT_EQ(emotions[i]->emotionConverPhoto->name(), "section0_emotion" + std::to_string(i % 16));
    ASSERT_TRUE(emotions[i]->emotionPath);
    const std::filesystem::path file(*emotions[i]->emotionPath);
    EXPECT_EQ(file.filename(), "Demo" + std::to_string(i % 2) + ".gif");
    // The path must name a file that exists in the bundle, not just carry the right file name.
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
  }
}

TEST_F(EmotionTablesTest, ACodePointBecomesItsCharacterFromItsLowEighteenBits) {
  struct Case {
    int32_t code;
    std::optional<std::string> text;
  };
  // The code is masked to its low 18 bits: 0x5F600 gives 0x1F600, and -1 (all ones) gives 0x3FFFF.
  // 0x40000 masks to 0 and gives no character, like the other results below 0x10000.
  for (const Case& c :
       {Case{0x1F600, utf8(0x1F600)}, Case{0x1F44D, utf8(0x1F44D)}, Case{0x10000, "\xF0\x90\x80\x80"},
        Case{0x3FFFF, utf8(0x3FFFF)},
        // The bits above bit 17 are dropped, whatever their sign.
        Case{0x5F600, utf8(0x1F600)}, Case{-1, utf8(0x3FFFF)},
        // Below U+10000 the four bytes would be an overlong form: no character.
        Case{0x41, std::nullopt}, Case{0xFFFF, std::nullopt}, Case{0x40000, std::nullopt}, Case{0, std::nullopt}}) {
    // The code is printed in hex, so a failure names the code point as the cases write it.
    EXPECT_EQ(Emoji::emojiWithCode(c.code), c.text) << std::hex << c.code;
  }
  // 128512 is 0x1F600 and 128522 is 0x1F60A in decimal, so the named accessors agree with the
  // numeric path.
  EXPECT_EQ(Emoji::emojiWithCode(128512), EmojiEmoticons::grinningFace());
  EXPECT_EQ(Emoji::emojiWithCode(128522), EmojiEmoticons::smilingFaceWithSmilingEyes());
}

TEST_F(EmotionTablesTest, EachEmoticonIsNamedAfterItsCharactersUnicodeName) {
  const auto named = EmojiEmoticons::namedEmoticons();
  ASSERT_EQ(named.size(), 76u);
  std::vector<char32_t> expected;
  for (char32_t c = 0x1F600; c <= 0x1F64F; ++c) {
    // U+1F600 to U+1F64F holds 80 code points. Skipping the four from U+1F641 to U+1F644 leaves
    // the 76 that the table must list, in order.
    if (c < 0x1F641 || c > 0x1F644) expected.push_back(c);
  }
  for (size_t i = 0; i < named.size(); ++i) {
    EXPECT_EQ(named[i].codePoint, expected[i]);
    // Each name must equal the ICU name in camel case; for example, U+1F63C gives
    // catFaceWithWrySmile, as checked below.
    EXPECT_EQ(named[i].name, camelName(named[i].codePoint)) << std::hex << static_cast<uint32_t>(expected[i]);
  }
  EXPECT_EQ(EmojiEmoticons::grinningFace(), utf8(0x1F600));
  EXPECT_EQ(EmojiEmoticons::catFaceWithWrySmile(), utf8(0x1F63C));
  EXPECT_EQ(EmojiEmoticons::faceWithNoGoodGesture(), utf8(0x1F645));
  EXPECT_EQ(EmojiEmoticons::personWithFoldedHands(), utf8(0x1F64F));
}

TEST_F(EmotionTablesTest, TheEmojiListReachesOutsideTheEmoticonsBlock) {
  const auto list = EmojiEmoticons::allEmoticons();
  ASSERT_EQ(list.size(), 35u);
  EXPECT_EQ(list.front(), utf8(0x1F60A));
  // Entries 16 and 23, and the last one, lie outside U+1F600 to U+1F64F.
  EXPECT_EQ(list[16], utf8(0x1F385));
  EXPECT_EQ(list[23], utf8(0x1F496));
  EXPECT_EQ(list.back(), utf8(0x1F44D));
  // The general emoji list is this exact list, in the same order.
  EXPECT_EQ(Emoji::allEmoji(), list);
}

TEST_F(EmotionTablesTest, ConversionReplacesEveryCodeOfTheTableAndNothingElse) {
  const std::string smile = utf8(0x1F60A);     // \u1f60a, in the table
  const std::string relieved = utf8(0x1F60C);  // \u1f60c, in the table
  // Its bytes F0 9F 98 8B differ from the smile's F0 9F 98 8A only in the last one. A byte-prefix
  // match would wrongly take it for the smile.
  const std::string yum = utf8(0x1F60B);       // shares its first three bytes with smile; not in the table
  const std::string grin = utf8(0x1F600);      // not in the table
  const std::string thumbs = utf8(0x1F44D);    // \u1f44d, in the table
  struct Case {
    std::string codes;
    std::string emoji;
  };
  // Each case runs both ways, codes to characters with true and characters back to codes with
  // false. So every pair must be an exact round trip.
  for (const Case& c : {
           Case{"ab\\u1f60acd", "ab" + smile + "cd"},
           Case{"", ""},
           Case{"\\u1f60a\\u1f60c\\u1f60a", smile + relieved + smile},
           Case{"中\\u1f60a文 \\u1f44d!", "中" + smile + "文 " + thumbs + "!"},
           // A code followed by more hexadecimal digits: the code's seven characters are replaced, the rest stays.
           Case{"\\u1f60ab", smile + "b"},
       }) {
    EXPECT_EQ(EmotionUtils::convertWithText(c.codes, true), c.emoji) << c.codes;
    EXPECT_EQ(EmotionUtils::convertWithText(c.emoji, false), c.codes) << c.codes;
  }
  // Left alone both ways: codes outside the table, other spellings, cut-off codes, characters outside the table,
  // and a character whose bytes begin like one of the table's.
  for (const std::string& text :
       {std::string("\\u1f600"), std::string("\\u1F60A"), std::string("\\U1f60a"), std::string("\\u1f60"),
        std::string("u1f60a"), grin, yum + grin, std::string("\xF0\x9F\x98"), std::string("\xF0\x9F\x98\\u1f60"),
        std::string("\xED\xA0\xBD\xED\xB8\x8A")}) {
    // These inputs must come back unchanged in both directions. Case and prefix must match
    // exactly, and incomplete byte sequences must not be completed or dropped.
    EXPECT_EQ(EmotionUtils::convertWithText(text, true), text) << text;
    EXPECT_EQ(EmotionUtils::convertWithText(text, false), text) << text;
  }
  // Only the smile is in the table, so it alone becomes its code. The neighbouring character that
  // shares its leading bytes stays as it is.
  EXPECT_EQ(EmotionUtils::convertWithText(yum + smile, false), yum + "\\u1f60a");
  EXPECT_EQ(EmotionUtils::convertWithText("\\u1f60a" + yum, true), smile + yum);
  // Mixed: each direction touches only its own form.
  EXPECT_EQ(EmotionUtils::convertWithText("\\u1f60a" + smile, true), smile + smile);
  EXPECT_EQ(EmotionUtils::convertWithText("\\u1f60a" + smile, false), "\\u1f60a\\u1f60a");
}

}  // namespace
