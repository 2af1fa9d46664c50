/*
 * Checks the signing helpers from RouterSignature: md5Hex, the key ordering routerKeyLess,
 * routerSigningOrder, signFor and checkRouterSign. Together they define one signature: every field
 * except "sign" is sorted with routerKeyLess, the secret, then each key followed by its value,
 * then the secret again are joined and hashed to lower-case MD5 hex, and checkRouterSign
 * recomputes that text and compares it with the "sign" field. The ordering test checks each pair
 * both ways and against itself, so routerKeyLess is held to a strict ordering.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RouterSignature.h"

using velmo_test::checkRouterSign;
using velmo_test::Fields;
using velmo_test::md5Hex;
using velmo_test::routerKeyLess;
using velmo_test::routerSigningOrder;
using velmo_test::signFor;

namespace {

// Fixed input and digest pairs, from the empty input to an 80-character one that spans more than
// one 64-byte MD5 block.
TEST(RouterSignatureTest, Md5MatchesPublishedDigests) {
  struct Case {
    std::string input;
    std::string digest;
  };
  const std::vector<Case> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(md5Hex(c.input), c.digest) << '"' << c.input << '"';
}

TEST(RouterSignatureTest, KeyOrderFoldsCaseAndWidthAndReadsDigitRunsAsNumbers) {
  struct Case {
    std::string before;
    std::string after;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"clientSystemVer", "Code", "letter case is ignored"},
      {"Code", "equipmentId", "letter case is ignored"},
      {"Key", "key", "keys equal but for case fall back to their bytes"},
      {"k9", "k10", "digit runs compare by value"},
      {"k2", "k10", "digit runs compare by value"},
      {"v2x", "v10a", "the number decides before the text after it"},
      {"k010", "k10", "equal values fall back to the literal text"},
      {"a1b", "a01c", "after equal values the comparison goes on"},
      {"a", "\xEF\xBD\x81", "full-width a equals a, then the bytes decide"},
      {"\xEF\xBD\x81", "b", "full-width a sorts as a"},
      {"\xEF\xBD\x8B\xEF\xBC\x99", "k10", "full-width k9 reads as k9"},
      {"\xEF\xBC\xA1pp", "b", "full-width upper-case A folds to a"},
      {"a_b", "aB", "case folds to lower case, so '_' comes before letters"},
      {"x", "x1", "a key that is a prefix of another comes first"},
      {"k1", "ka", "digits come before letters"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(routerKeyLess(c.before, c.after)) << c.before << " < " << c.after << ": " << c.why;
    // The reverse must fail and a key must not sort before itself; without these checks a
    // comparison that answered true for everything would pass.
    EXPECT_FALSE(routerKeyLess(c.after, c.before)) << c.after << " !< " << c.before << ": " << c.why;
    EXPECT_FALSE(routerKeyLess(c.before, c.before)) << c.before;
  }
}

// "sign" is left out even though it is present, an empty "sessionKey" still takes part, and "Code"
// sorts between "clientSystemVer" and "equipmentId" because case is ignored.
TEST(RouterSignatureTest, RouterFieldsSortWithACallFieldAndLeaveSignOut) {
  Fields fields = {{"timestamp", "t"},
                   {"sign", "s"},
                   {"Code", "c"},
                   {"equipmentId", "e"},
                   {"ver", "1.0"},
                   {"clientModel", "m"},
                   {"appKey", "k"},
                   {"clientSystemVer", "v"},
                   {"format", "json"},
                   {"sessionKey", ""},
                   {"method", "x.y"},
                   {"clientAppVer", "a"},
                   {"clientManufacturer", "apple"}};
  EXPECT_EQ(routerSigningOrder(fields),
            (std::vector<std::string>{"appKey", "clientAppVer", "clientManufacturer", "clientModel", "clientSystemVer",
                                      "Code", "equipmentId", "format", "method", "sessionKey", "timestamp", "ver"}));
}

TEST(RouterSignatureTest, SignIsTheDigestOfSecretKeysValuesAndSecret) {
  // Traced: "sign" is dropped, the keys sort a, b, K9, k10 (9 before 10 by value), and the empty
  // value of K9 adds nothing, giving "S" + "a1" + "b2" + "K9" + "k10x" + "S".
  EXPECT_EQ(signFor({{"b", "2"}, {"sign", "ignored"}, {"a", "1"}, {"k10", "x"}, {"K9", ""}}, "S"),
            md5Hex("Sa1b2K9k10xS"));
  // With no fields only the secret twice is hashed.
  EXPECT_EQ(signFor({}, "S"), md5Hex("SS"));
  EXPECT_EQ(signFor({{"name", "你好"}}, "S"), md5Hex("Sname你好S")) << "texts are signed as their UTF-8 bytes";
}

TEST(RouterSignatureTest, CheckAcceptsOnlyTheExactLowerCaseSign) {
  const std::string secret = "Hq3TnW7pLk2RdX9mBz4YcF6vJe1GaN";
  Fields fields = {{"method", "tarka.user.get"}, {"appKey", "qnzr_0"}, {"Code", "7"}};
  fields.emplace_back("sign", signFor(fields, secret));
  EXPECT_TRUE(checkRouterSign(fields, secret));

  Fields tampered = fields;
  // Changing one value after signing must fail, and the failure message carries the sign the
  // fields should have had and the signing order of their keys.
  tampered[0].second = "tarka.user.set";
  auto result = checkRouterSign(tampered, secret);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find(signFor(tampered, secret)), std::string::npos) << result.message();
  EXPECT_NE(std::string(result.message()).find("appKey, Code, method"), std::string::npos) << result.message();

  Fields upper = fields;
  // The same digest in upper-case hex is refused, since only the exact lower-case text matches.
  for (char& c : upper.back().second) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(checkRouterSign(upper, secret));

  // Without its "sign" field the set fails, as does the right sign checked with another secret.
  Fields unsigned_(fields.begin(), fields.end() - 1);
  EXPECT_FALSE(checkRouterSign(unsigned_, secret));
  EXPECT_FALSE(checkRouterSign(fields, "another secret"));
}

}  // namespace
