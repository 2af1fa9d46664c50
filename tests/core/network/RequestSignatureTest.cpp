/*
 * Checks the request-signing pieces and a little process state. Md5Encryptor gives lower-case hex
 * digests, and absent or empty input gives the empty text. request_signature::compareKeys sets the
 * key order, and sign hashes the secret, then each key with its value in that order, then the
 * secret again. ServerAction reads its table from the bundle plist once per process, keeping only
 * text values. NetworkStatus starts every TestProcess at kNone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "core/network/Md5Encryptor.h"
#include "core/network/NetworkStatus.h"
#include "core/network/RequestSignature.h"
#include "core/network/ServerAction.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "support/TestProcess.h"

using platform::Json;

namespace {

TEST(Md5Encryptor, DigestsInLowerCaseHexAndNothingForNothing) {
  // Absent and empty input both give the empty text, not the digest of zero bytes.
  EXPECT_EQ(Md5Encryptor::md5(std::optional<std::string>()), "");
  EXPECT_EQ(Md5Encryptor::md5(std::string_view("")), "");
  EXPECT_EQ(Md5Encryptor::md5(std::string_view("abc")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5Encryptor::md5(std::string_view("The quick brown fox jumps over the lazy dog")),
            "9e107d9d372bb6826bd81d3542a419d6");
}

TEST(RequestSignature, KeyOrderIgnoresCaseAndWidthAndReadsDigitRunsAsNumbers) {
  const std::vector<std::string> expected = {
      "appKey",
      "clientAppVer",
      "clientSystemVer",
      "Code",
      "equipmentId",
      "k2",
      "k09",
      "k9",
      "k10",
      "K10a",
      "method",
      "\xEF\xBD\x8D"
      "ethod",  // a full-width "m" sorts with "method", then by its bytes
      "timestamp",
  };
  // Reversing the list and then sorting it means the result depends only on compareKeys, not on
  // the order the keys started in.
  std::vector<std::string> keys = expected;
  std::reverse(keys.begin(), keys.end());
  std::sort(keys.begin(), keys.end(),
            [](const std::string& a, const std::string& b) { return request_signature::compareKeys(a, b) < 0; });
  EXPECT_EQ(keys, expected);

  // Example "a1b" vs "a01b": both digit runs read as 1, so the tie is settled another way, and the
  // zero-padded key comes first. That matches "k09" coming before "k9" in the list above.
  const struct {
    const char* a;
    const char* b;
    int order;
  } pairs[] = {
      {"Code", "code", -1},  // equal but for case: the literal order decides
      {"k9", "k10", -1},    {"k10", "k9", 1}, {"a", "a", 0}, {"a1b", "a01b", 1}, {"x", "x1", -1},
  };
  for (const auto& p : pairs) {
    const int got = request_signature::compareKeys(p.a, p.b);
    // Only the sign of compareKeys matters, so it is folded to -1, 0 or 1 before it is compared.
    EXPECT_EQ((got > 0) - (got < 0), p.order) << p.a << " vs " << p.b;
  }

  // The signature puts its fields in the same order, whatever order they were set in.
  Json fields = Json::object();
  // The fields are set in reverse sorted order, so a signature that followed insertion order would
  // fail here.
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) fields[*key] = "v";
  // The expected text is the secret, then each key directly followed by its value, then the secret
  // again, e.g. "SappKeyvclientAppVerv…timestampvS".
  std::string text = "S";
  for (const auto& key : expected) text += key + "v";
  text += "S";
  EXPECT_EQ(request_signature::sign(fields, "S"), Md5Encryptor::md5(std::string_view(text)));
}

TEST(RequestSignature, SignsSecretFieldsInKeyOrderAndSecretAgain) {
  Json fields = Json::parse(R"({"method": "m.x", "Code": "7", "appKey": "k", "count": 1, "flag": true,
                                "ratio": 0.5, "sign": "ignored"})");
  // The number 1 is written as "1", true also as "1", 0.5 as "0.5", and the sign key drops out of
  // the text.
  const std::string expected =
      Md5Encryptor::md5(std::string_view("SECRETappKeykCode7count1flag1methodm.xratio0.5SECRET"));
  EXPECT_EQ(request_signature::sign(fields, "SECRET"), expected);
  fields.erase("sign");
  EXPECT_EQ(request_signature::sign(fields, "SECRET"), expected) << "sign itself is never signed";
  // With no fields, the text is just the secret twice.
  EXPECT_EQ(request_signature::sign(Json::object(), "S"), Md5Encryptor::md5(std::string_view("SS")));
  EXPECT_EQ(request_signature::valueText(Json()), "");
  // A null value is written as nothing, and an array as its compact JSON text.
  EXPECT_EQ(request_signature::valueText(Json::parse("[1,2]")), "[1,2]");
}

TEST(ServerAction, PiecesComeFromTheBundleTableOnce) {
  // The pid in the folder name keeps parallel test processes from writing to the same bundle.
  const auto bundle = std::filesystem::temp_directory_path() / ("velmo-actions-" + std::to_string(::getpid()));
  ASSERT_TRUE(platform::fs::writeFileAtomically(
      bundle / "ServerAction.plist",
      "<plist><dict><key>config</key><string>/get</string><key>ping</key><integer>3</integer></dict></plist>"));
  {
    velmo_test::TestProcess app(bundle);
    EXPECT_EQ(ServerAction::shareInstant().objectForKey("config"), "/get");
    // An integer value is not text, so it gives no piece, the same as a missing key.
    EXPECT_FALSE(ServerAction::shareInstant().objectForKey("ping")) << "not text";
    EXPECT_FALSE(ServerAction::shareInstant().objectForKey("register"));
    platform::fs::removeItem(bundle / "ServerAction.plist");
    // The table is cached on first use, so deleting the file inside the same process changes
    // nothing.
    EXPECT_EQ(ServerAction::shareInstant().objectForKey("config"), "/get") << "read once";
    EXPECT_EQ(NetworkStatus::current(), NetworkStatus::kNone);
    NetworkStatus::set(NetworkStatus::kWiFi);
    EXPECT_EQ(NetworkStatus::current(), NetworkStatus::kWiFi);
  }
  {
    // A new TestProcess has no cache and no file left, so every key is absent.
    velmo_test::TestProcess app(bundle);
    EXPECT_FALSE(ServerAction::shareInstant().objectForKey("config")) << "no table: no pieces";
    EXPECT_EQ(NetworkStatus::current(), NetworkStatus::kNone) << "a new process starts with no network";
  }
  platform::fs::removeItem(bundle);
}

}  // namespace

namespace {

TEST(ServerActionTable, TheShippedTableGivesPiecesToWordsThatFollowThem) {
  velmo_test::TestProcess app;
  for (const char* word : {"integrallist", "integralcommoditylist", "home_timeline", "category", "storelist"}) {
    auto piece = ServerAction::shareInstant().objectForKey(word);
    ASSERT_TRUE(piece) << word;
    EXPECT_FALSE(piece->empty()) << word << " comes after its piece, which must not be empty";
  }
  // "config" is present in the shipped table but maps to the empty text, unlike the absent result
  // when there is no table.
  EXPECT_EQ(ServerAction::shareInstant().objectForKey("config"), "");
}

}  // namespace
