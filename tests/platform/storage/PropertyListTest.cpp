/*
 * Round-trips a sample `PlistValue` holding every kind of value through the binary and XML forms
 * of `pl::write` and `pl::read`, and checks what each form keeps or refuses. `sample()` builds the
 * shared tree that most tests compare against. `binaryWithNulKey` lays out a small binary list by
 * hand so that single header bytes can be bent. Damaged, truncated, overly nested and randomly
 * mutated input must read as no value or as something other than the original, and must never end
 * the process. libplist reads the binary output independently as a cross-check.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <random>
#include <string>

#include "platform/plist/PropertyList.h"

namespace pl = platform::property_list;
using platform::PlistValue;

namespace {

// Covers escaping-prone text, the empty string, both booleans, the extreme `INT64_MAX`, a negative
// number, raw bytes with NUL and 0xFF, a date, and nested dictionaries and arrays including an
// empty one.
PlistValue sample() {
  PlistValue root = PlistValue::dictionary();
  root.set("text", PlistValue("墨币 & <xml> \"quoted\""));
  root.set("empty", PlistValue(""));
  root.set("yes", PlistValue::boolean(true));
  root.set("no", PlistValue::boolean(false));
  root.set("int", PlistValue::integer(120));
  root.set("negative", PlistValue::integer(-5));
  root.set("big", PlistValue::integer(INT64_MAX));
  root.set("real", PlistValue::real(116.397128));
  root.set("data", PlistValue::data(std::string("\x00\x01\xff", 3)));
  root.set("date", PlistValue::date(platform::WallTime{} + std::chrono::seconds(1768464000)));
  PlistValue region = PlistValue::dictionary();
  region.set("regionCode", PlistValue("110101"));
  region.set("regionName", PlistValue("东城区"));
  root.set("list", PlistValue::array({region, PlistValue::array(), PlistValue("x")}));
  return root;
}

TEST(PropertyList, EveryKindSurvivesBothFormats) {
  const PlistValue original = sample();
  // Each format must give back a value equal to the original, so equality of the whole tree covers
  // every kind at once.
  for (auto format : {pl::Format::Binary, pl::Format::Xml}) {
    auto bytes = pl::write(original, format);
    ASSERT_TRUE(bytes);
    auto back = pl::read(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, original) << (format == pl::Format::Binary ? "binary" : "xml");
    EXPECT_EQ(back->find("negative")->asInteger(), -5);
    EXPECT_EQ(*back->find("date")->asDate(), *original.find("date")->asDate());
  }
  // The binary writer's output starts with the `bplist00` magic, which `binaryWithNulKey` also
  // writes by hand.
  EXPECT_TRUE(pl::write(sample(), pl::Format::Binary)->starts_with("bplist00"));

  // The binary form keeps microseconds; the XML form writes whole seconds.
  const auto precise = platform::WallTime{} + std::chrono::seconds(1768464000) + std::chrono::microseconds(250001);
  auto binary = pl::read(*pl::write(PlistValue::date(precise), pl::Format::Binary));
  EXPECT_EQ(binary->asDate(), precise);
  auto xml = pl::read(*pl::write(PlistValue::date(precise), pl::Format::Xml));
  // The XML form drops the fraction, so the 250001 microseconds are lost and only the whole second
  // comes back.
  EXPECT_EQ(xml->asDate(), precise - std::chrono::microseconds(250001));
}

TEST(PropertyList, BinaryFormKeepsEveryCharacterAndReadsElsewhere) {
  PlistValue root = PlistValue::dictionary();
  // The key and the value each hold an embedded NUL, built with explicit lengths so that nothing
  // stops at the NUL.
  root.set(std::string("a\0b", 3), PlistValue(std::string("nul\0inside", 10)));
  root.set("emoji", PlistValue("\xF0\x9F\x98\x80 and 中文"));
  // Lengths and counts of 300 and the values 65536 and 70000 go past one byte, and the integers
  // also go past two, so wider length and integer encodings get exercised.
  root.set("long", PlistValue(std::string(300, 'x')));
  root.set("many", PlistValue::array(std::vector<PlistValue>(300, PlistValue::integer(65536))));
  root.set("uid", PlistValue::uid(70000));
  const auto bytes = pl::write(root, pl::Format::Binary);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(pl::read(*bytes), root);
  // A malformed UTF-8 sequence is not rejected; it reads back with the bad byte replaced, as the
  // expected value spells out.
  EXPECT_EQ(pl::read(*pl::write(PlistValue("bad \xC3\x28 utf8"))), PlistValue("bad \xEF\xBF\xBD( utf8"));

  // Another reader of the format agrees on what was written.
  PlistValue plain = sample();
  const auto plainBytes = *pl::write(plain, pl::Format::Binary);
  plist_t other = nullptr;
  // libplist takes a 32-bit length, hence the cast; on failure `other` stays null and the
  // assertion stops the test.
  plist_from_bin(plainBytes.data(), static_cast<uint32_t>(plainBytes.size()), &other);
  ASSERT_NE(other, nullptr);
  char* xml = nullptr;
  uint32_t length = 0;
  // libplist converts its parse to XML, and our reader must see the same tree in it; the XML
  // buffer and the plist are then freed with libplist's own calls.
  plist_to_xml(other, &xml, &length);
  EXPECT_EQ(pl::read(std::string(xml, length)), plain);
  plist_to_xml_free(xml);
  plist_free(other);

  // A NUL in text cannot be written as XML, so the XML write fails instead of producing something
  // that would read back differently.
  EXPECT_FALSE(pl::write(PlistValue(std::string("a\0b", 3)), pl::Format::Xml)) << "XML cannot hold a NUL";
}

TEST(PropertyList, WritesOnlyWhatTheFormatHolds) {
  // An empty `PlistValue`, alone or inside an array, has no encoding, so writing it fails.
  EXPECT_FALSE(pl::write(PlistValue()));
  PlistValue withHole = PlistValue::array({PlistValue("a"), PlistValue()});
  EXPECT_FALSE(pl::write(withHole));
  PlistValue deep = PlistValue::array();
  // Wraps the array `kMaxDepth + 5` times, so the tree is nested deeper than the limit and the
  // write must refuse it.
  for (int i = 0; i < pl::kMaxDepth + 5; ++i) deep = PlistValue::array({deep});
  EXPECT_FALSE(pl::write(deep));
  // 24 × 365 × 200 hours is 6,307,200,000 seconds, past even an unsigned 32-bit count of
  // 4,294,967,296.
  const auto tooLate = PlistValue::date(platform::WallTime{} + std::chrono::hours(24 * 365 * 200));
  EXPECT_FALSE(pl::write(tooLate, pl::Format::Xml)) << "the XML form keeps 32-bit seconds";
  EXPECT_EQ(pl::read(*pl::write(tooLate, pl::Format::Binary)), tooLate);
}

TEST(PropertyList, DamagedInputReadsAsNothing) {
  const std::string binary = *pl::write(sample(), pl::Format::Binary);
  const std::string xml = *pl::write(sample(), pl::Format::Xml);
  std::string deepXml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  for (int i = 0; i < 5000; ++i) deepXml += "<array>";
  for (int i = 0; i < 5000; ++i) deepXml += "</array>";
  deepXml += "</plist>";
  const std::string cases[] = {
      "",
      "bplist00",
      binary.substr(0, binary.size() / 2),
      binary.substr(0, binary.size() - 1),
      xml.substr(0, xml.size() / 2),
      "<plist><dict><key>a</key></dict></plist>",
      "<plist><dict><string>no key</string></dict></plist>",
      "<plist><integer>12x</integer></plist>",
      "not a property list at all",
      std::string("\0\0\0\0", 4),
      deepXml,
  };
  for (const auto& bytes : cases) {
    auto value = pl::read(bytes);
    // Some damaged inputs may still parse as some value; the only demand on them is that they do
    // not pass for the original.
    if (value) {
      EXPECT_FALSE(*value == sample()) << "damaged input read as the original";
    }
  }
  // These three must fail outright: empty input, a binary list cut in half, and 5000 nested
  // arrays.
  EXPECT_FALSE(pl::read(""));
  EXPECT_FALSE(pl::read(binary.substr(0, binary.size() / 2)));
  EXPECT_FALSE(pl::read(deepXml));
}

// Damaged XML that reached the library as it was ended the process (a NUL in a text, nesting the library
// recursed through without a limit) or read back as something else (a NUL in a key cut it short; bytes that
// are not UTF-8, and references to surrogates, passed through).
TEST(PropertyList, XmlTheLibraryWouldAssertOnOrAlterIsDamage) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">";
  const std::string tail = "</plist>";
  std::string deep = head;
  for (int i = 0; i < 200000; ++i) deep += "<array>";
  for (int i = 0; i < 200000; ++i) deep += "</array>";
  deep += tail;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"NUL in a text", head + std::string("<string>a\0b</string>", 20) + tail},
      {"NUL in a key", head + std::string("<dict><key>a\0b</key><string>x</string></dict>", 45) + tail},
      {"NUL in the markup", head + std::string("<dict>\0</dict>", 14) + tail},
      {"invalid UTF-8 in a text", head + "<string>a\xff</string>" + tail},
      {"invalid UTF-8 in a key", head + "<dict><key>a\xc3</key><string>x</string></dict>" + tail},
      {"overlong UTF-8", head + "<string>\xc0\xaf</string>" + tail},
      {"a reference to a surrogate", head + "<string>a&#xD800;b</string>" + tail},
      {"a reference to a surrogate in a key", head + "<dict><key>&#55296;</key><string>x</string></dict>" + tail},
      {"nesting the library recurses through", deep},
      {"nesting hidden behind comments",
       [&] {
         std::string bytes = head;
         // Each comment holds a closing tag, so a scan that counted tags without skipping comments
         // would see balanced nesting and miss the depth.
         for (int i = 0; i < 200000; ++i) bytes += "<array><!-- </array> -->";
         for (int i = 0; i < 200000; ++i) bytes += "</array>";
         return bytes + tail;
       }()},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(pl::read(c.bytes)) << c.what;
  }

  // Sound XML at the deepest nesting allowed, with comments and a document type, still reads.
  std::string deepest = "<?xml version=\"1.0\"?><!DOCTYPE plist><plist version=\"1.0\"><!-- <array> -->";
  // Exactly `kMaxDepth` arrays, with a comment and a DOCTYPE ahead of them, sit at the limit and
  // must still read.
  for (int i = 0; i < pl::kMaxDepth; ++i) deepest += "<array>";
  deepest += "<string>&#x4E2D;</string><true/>";
  for (int i = 0; i < pl::kMaxDepth; ++i) deepest += "</array>";
  auto read = pl::read(deepest + tail);
  ASSERT_TRUE(read);
  const PlistValue* inner = &*read;
  // Walks down `kMaxDepth - 1` levels from the outermost array, reaching the innermost one, whose
  // first item is the string written from the character reference.
  for (int i = 0; i < pl::kMaxDepth - 1; ++i) inner = &inner->items().front();
  EXPECT_EQ(inner->items().front(), PlistValue("中"));

  // What the XML form could not give back is not written.
  EXPECT_FALSE(pl::write(PlistValue("a\xff"), pl::Format::Xml));
  PlistValue badKey = PlistValue::dictionary();
  badKey.set("a\xc3", PlistValue("x"));
  EXPECT_FALSE(pl::write(badKey, pl::Format::Xml));
  // The same key that XML refuses is accepted by the binary form.
  EXPECT_TRUE(pl::write(badKey, pl::Format::Binary)) << "the binary form holds any bytes";
}

TEST(PropertyList, UidsSurviveTheXmlForm) {
  PlistValue root = PlistValue::dictionary();
  root.set("root", PlistValue::uid(3));
  root.set("list", PlistValue::array({PlistValue::uid(0), PlistValue::uid(4294967295u)}));
  for (auto format : {pl::Format::Binary, pl::Format::Xml}) {
    EXPECT_EQ(pl::read(*pl::write(root, format)), root) << static_cast<int>(format);
  }
  // Dictionaries that only look like one stay dictionaries; a UID past 32 bits is damage.
  const std::string head = "<plist version=\"1.0\">";
  // One dictionary has a string value and the other an extra key; neither has the exact shape of a
  // UID, so both must read as ordinary dictionaries.
  for (const std::string body : {"<dict><key>CF$UID</key><string>3</string></dict>",
                                 "<dict><key>CF$UID</key><integer>3</integer><key>b</key><true/></dict>"}) {
    auto value = pl::read(head + body + "</plist>");
    ASSERT_TRUE(value) << body;
    EXPECT_TRUE(value->isDictionary()) << body;
  }
  EXPECT_FALSE(pl::read(head + "<dict><key>CF$UID</key><integer>4294967296</integer></dict></plist>"));
}

// A dictionary {"a\0b": "x"} in the binary form, laid out by hand.
std::string binaryWithNulKey(uint8_t keyRef = 1, uint8_t objectCount = 3) {
  // `keyRef` becomes the dictionary's key reference and `objectCount` the object count in the
  // trailer, so each test case bends one of them.
  std::string b = "bplist00";
  b += "\xD1";
  b += static_cast<char>(keyRef);
  b += '\x02';  // object 0: dict {key -> value}
  b += std::string(
      "\x53"
      "a\0b",
      4);               // object 1: ASCII text of 3
  b += "\x51x";         // object 2: ASCII text of 1
  b += "\x08\x0B\x0F";  // offsets
  b += std::string(6, '\0');
  b += '\x01';
  b += '\x01';  // offset and reference sizes
  b += std::string(7, '\0') + static_cast<char>(objectCount);
  b += std::string(8, '\0');           // top object
  b += std::string(7, '\0') + '\x11';  // offset table at 17
  return b;
}

TEST(PropertyList, BinaryTextsMayHoldNulAndBrokenReferencesFail) {
  auto value = platform::property_list::read(binaryWithNulKey());
  ASSERT_TRUE(value);
  ASSERT_EQ(value->entries().size(), 1u);
  EXPECT_EQ(value->entries()[0].key, std::string("a\0b", 3));
  EXPECT_EQ(value->entries()[0].value, PlistValue("x"));

  // With 3 objects, reference 7 points past them; reference 0 would make the dictionary its own
  // key; a count of 200 asks for an offset table longer than the bytes that follow.
  EXPECT_FALSE(platform::property_list::read(binaryWithNulKey(/*keyRef=*/7)));  // past the objects
  EXPECT_FALSE(platform::property_list::read(binaryWithNulKey(/*keyRef=*/0)));  // the dictionary as its own key
  EXPECT_FALSE(platform::property_list::read(binaryWithNulKey(1, /*objectCount=*/200)));  // table runs off the end
}

TEST(PropertyList, RandomDamageNeverCrashes) {
  const std::string seeds[] = {*pl::write(sample(), pl::Format::Binary), *pl::write(sample(), pl::Format::Xml)};
  // The fixed seed makes each run apply the same mutations, so a failure can be reproduced.
  std::mt19937 random(20261212);
  for (const auto& seed : seeds) {
    for (int round = 0; round < 1500; ++round) {
      std::string bytes = seed;
      // One to eight edits per round, each an overwrite, a deletion of one to four bytes, or an
      // insertion.
      const int edits = 1 + static_cast<int>(random() % 8);
      for (int e = 0; e < edits; ++e) {
        const size_t at = random() % bytes.size();
        switch (random() % 3) {
          case 0:
            bytes[at] = static_cast<char>(random());
            break;
          case 1:
            bytes.erase(at, 1 + random() % 4);
            break;
          default:
            bytes.insert(at, 1, static_cast<char>(random()));
        }
        // Deletions can empty the buffer; refilling it keeps `random() % bytes.size()` from
        // dividing by zero on the next edit.
        if (bytes.empty()) bytes = "x";
      }
      (void)pl::read(bytes);  // a value or none; the sanitizers watch for the rest
    }
  }
}

}  // namespace
