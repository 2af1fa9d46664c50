/*
 * Checks base64::encode and base64::decode against fixed pairs in both directions, covering empty
 * input and bytes with a zero and high bits, and that decode gives a result testing false for each
 * malformed text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/Base64.h"

namespace base64 = platform::base64;

TEST(Base64, KnownVectorsBothWays) {
  // RFC 4648's test vectors, and the portal client key the app server expects in this form.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"node:kit", "bm9kZTpraXQ="},
      {std::string("\0\xff\xfe", 3), "AP/+"},
  };
  // Each pair is checked both ways; the streamed text names the failing case, since the decoded
  // bytes may not print.
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64::encode(bytes), text);
    EXPECT_EQ(base64::decode(text), bytes) << text;
  }
}

TEST(Base64, MalformedTextIsRefused) {
  // Each text breaks one rule: a short group, a character outside the alphabet, misplaced or
  // excess padding, a trailing newline, or data after padding.
  for (const char* text : {"Zg=", "Zm9v!", "Z===", "=Zm9", "Zm=v", "Zm9v\n", "Zg==Zg=="}) {
    EXPECT_FALSE(base64::decode(text)) << text;
  }
}
