// Letter case of names the protocols compare without case: "A" to "Z" alone change, every other byte stays.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/AsciiCase.h"

namespace ascii = platform::ascii;

TEST(AsciiCase, OnlyTheLettersAToZAreLowered) {
  // Every byte: the letters' neighbours ('@', '[', '`', '{') and the bytes of UTF-8 text stay as they are.
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const char lowered = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : c;
    EXPECT_EQ(ascii::lower(c), lowered) << byte;
  }
  const struct {
    std::string text;
    std::string lowered;
  } cases[] = {
      {"AZ", "az"},
      {"HTTP://ZZ.Example.ORG", "http://zz.example.org"},
      {"@[`{azAZ09", "@[`{azaz09"},
      {"ÉÀ Zürich", "ÉÀ zürich"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ascii::lower(c.text), c.lowered) << c.text;
}
