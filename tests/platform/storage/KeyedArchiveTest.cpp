/*
 * Tests the keyed archiver and unarchiver with plain property-list values and with Codable
 * records. It checks the archive layout ($archiver, $objects starting with "$null", $top.root). It
 * checks that values round-trip, that missing fields decode as empty, and that mixed dictionaries
 * keep entry order and object classes. Damaged archives, whether edited on purpose or hit by
 * random byte changes, must read as nothing without crashing. Shared-object graphs that expand
 * past a bound must also read as nothing, and values nested too deep, or that cannot be written,
 * are refused. Test archives come from encoding records, from editing the written property list,
 * or from doublingArchive.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/plist/PropertyList.h"
#include "support/HostileArchives.h"

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::PlistValue;
using velmo_test::doublingArchive;

namespace {

// Records encoded the way the app's archived classes encode themselves.
struct Place : platform::Codable {
  // The name written into the archive for this record. Reading a Session archive as Place fails,
  // which shows the stored name is compared with the requested class.
  static constexpr std::string_view kArchiveClassName = "TestPlace";
  std::optional<std::string> city;
  double latitude = 0;
  std::string archiveClassName() const override { return std::string(kArchiveClassName); }
  // Writes under the same keys that initWithCoder reads. An empty city or a missing latitude
  // decodes as an empty optional or 0.
  void encodeWithCoder(KeyedArchiver& coder) const override {
    coder.encodeString(city, "city");
    coder.encodeDouble(latitude, "latitude");
  }
  // Returns a value in every case. Any rejection of a damaged or mismatched archive therefore
  // comes from the unarchiver, not from this method.
  static std::optional<Place> initWithCoder(const KeyedUnarchiver& coder) {
    Place p;
    p.city = coder.decodeStringForKey("city");
    p.latitude = coder.decodeDoubleForKey("latitude");
    return p;
  }
};

Place shanghai() {
  Place p;
  p.city = "上海";
  p.latitude = 31.2;
  return p;
}

struct Session : platform::Codable {
  static constexpr std::string_view kArchiveClassName = "TestSession";
  std::optional<std::string> token;
  bool isLogin = false;
  int64_t interval = 0;
  std::optional<Place> place;
  PlistValue extra;
  std::string archiveClassName() const override { return std::string(kArchiveClassName); }
  void encodeWithCoder(KeyedArchiver& coder) const override {
    coder.encodeString(token, "token");
    coder.encodeBool(isLogin, "isLogin");
    coder.encodeInteger(interval, "interval");
    // place is written only when present, so a default Session decodes with place empty. extra is
    // written even when it holds a default PlistValue.
    if (place) coder.encodeObject(*place, "place");
    coder.encodeObject(extra, "extra");
  }
  static std::optional<Session> initWithCoder(const KeyedUnarchiver& coder) {
    Session s;
    s.token = coder.decodeStringForKey("token");
    s.isLogin = coder.decodeBoolForKey("isLogin");
    s.interval = coder.decodeIntegerForKey("interval");
    s.place = coder.decodeObjectOfClass<Place>("place");
    // A missing or unreadable "extra" falls back to a default PlistValue instead of failing the
    // record.
    s.extra = coder.decodeObjectForKey("extra").value_or(PlistValue());
    return s;
  }
};

// Builds an array of two dictionaries, each with regionCode and regionName. Several tests use it
// as a plain-value payload, and for a plain read it is the root that is not a Codable record.
PlistValue regions() {
  PlistValue list = PlistValue::array();
  for (auto [code, name] : {std::pair{"110000", "北京市"}, std::pair{"110101", "东城区"}}) {
    PlistValue record = PlistValue::dictionary();
    record.set("regionCode", PlistValue(code));
    record.set("regionName", PlistValue(name));
    list.append(record);
  }
  return list;
}

TEST(KeyedArchive, PlainValuesRoundTripInTheArchiverLayout) {
  PlistValue root = PlistValue::dictionary();
  root.set("list", regions());
  root.set("count", PlistValue::integer(2));
  root.set("ratio", PlistValue::real(0.5));
  root.set("flag", PlistValue::boolean(true));
  root.set("bytes", PlistValue::data("\x01\x02"));
  // A date built from WallTime's epoch plus a fixed number of seconds, so the value is exact when
  // compared after the round trip.
  root.set("when", PlistValue::date(platform::WallTime{} + std::chrono::seconds(1768464000)));
  // An empty array, to show that empty containers survive the round trip.
  root.set("empty", PlistValue::array());

  auto data = KeyedArchiver::archivedDataWithRootObject(root);
  ASSERT_TRUE(data);
  auto plist = platform::property_list::read(*data);
  ASSERT_TRUE(plist);
  EXPECT_EQ(plist->stringForKey("$archiver"), "NSKeyedArchiver");
  // Index 0 of $objects holds the "$null" placeholder, so the root is the first real object at uid
  // 1.
  EXPECT_EQ(plist->find("$objects")->items().front(), PlistValue("$null"));
  EXPECT_EQ(plist->find("$top")->find("root")->asUid(), 1u);

  auto back = KeyedUnarchiver::unarchiveObjectWithData(*data);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, root);
  // An array at the root round-trips too, not only a dictionary.
  EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(*KeyedArchiver::archivedDataWithRootObject(regions())), regions());
}

TEST(KeyedArchive, CodableObjectsRoundTripAndMissingFieldsStayEmpty) {
  Session session;
  session.token = "tok";
  session.isLogin = true;
  session.interval = 120;
  session.place = shanghai();
  session.extra = regions();
  auto data = KeyedArchiver::archivedDataWithRootObject(session);
  ASSERT_TRUE(data);
  auto back = KeyedUnarchiver::unarchiveObjectOfClass<Session>(*data);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->token, "tok");
  EXPECT_TRUE(back->isLogin);
  EXPECT_EQ(back->interval, 120);
  ASSERT_TRUE(back->place);
  EXPECT_EQ(back->place->city, "上海");
  EXPECT_DOUBLE_EQ(back->place->latitude, 31.2);
  EXPECT_EQ(back->extra, regions());

  // A default Session decodes with token and place empty and isLogin false.
  auto empty = KeyedUnarchiver::unarchiveObjectOfClass<Session>(*KeyedArchiver::archivedDataWithRootObject(Session{}));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->token);
  EXPECT_FALSE(empty->place);
  EXPECT_FALSE(empty->isLogin);

  // Another class at the root, or a plain read of an object, is not this record.
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectOfClass<Place>(*data));
  // A plain read refuses an archive whose root is a Codable record.
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(*data));
  // Reading a plain-array archive as a Session fails.
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectOfClass<Session>(*KeyedArchiver::archivedDataWithRootObject(regions())));
}

// Edits the archive's objects to describe a damage, and writes it back.
std::string damaged(const std::function<void(std::vector<PlistValue>& objects, PlistValue& top)>& edit) {
  Session session;
  session.token = "tok";
  session.place = shanghai();
  session.extra = regions();
  // edit changes the property list in place through the references it is given. The result is then
  // written back as the damaged archive.
  auto plist = platform::property_list::read(*KeyedArchiver::archivedDataWithRootObject(session));
  edit(plist->find("$objects")->items(), *plist);
  return *platform::property_list::write(*plist);
}

TEST(KeyedArchive, DamagedArchivesReadAsNothing) {
  // Each case changes one part of a fully populated Session archive. objects[1] is the object
  // right after the "$null" placeholder.
  const struct {
    const char* what;
    std::function<void(std::vector<PlistValue>&, PlistValue&)> edit;
  } cases[] = {
      {"root reference out of range",
       [](auto&, PlistValue& top) { top.find("$top")->set("root", PlistValue::uid(999)); }},
      {"root missing", [](auto&, PlistValue& top) { top.find("$top")->erase("root"); }},
      {"no objects", [](auto&, PlistValue& top) { top.erase("$objects"); }},
      {"field reference out of range",
       [](auto& objects, PlistValue&) { objects[1].set("token", PlistValue::uid(12345)); }},
      {"field of the wrong kind", [](auto& objects, PlistValue&) { objects[1].set("token", PlistValue::integer(7)); }},
      {"class reference broken", [](auto& objects, PlistValue&) { objects[1].set("$class", PlistValue::uid(0)); }},
      {"nested object refers to itself",
       [](auto& objects, PlistValue&) {
         for (auto& o : objects) {
           // &o - &objects[0] is the object's own index, so an object at index 4 gets NS.objects =
           // [uid 4] and refers to itself.
           if (o.find("NS.objects")) o.set("NS.objects", PlistValue::array({PlistValue::uid(&o - &objects[0])}));
         }
       }},
      {"dictionary keys and values differ in count",
       [](auto& objects, PlistValue&) {
         for (auto& o : objects) {
           // Emptying NS.keys while NS.objects keeps its entries leaves the two counts unequal.
           if (o.find("NS.keys")) o.set("NS.keys", PlistValue::array());
         }
       }},
  };
  for (const auto& c : cases) {
    // c.what names the failing case in the test output.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectOfClass<Session>(damaged(c.edit))) << c.what;
  }
  // An empty string, text that is not a property list, and a property list that is not an archive
  // all read as nothing.
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(""));
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData("garbage"));
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(*platform::property_list::write(regions())))
      << "a property list that is not an archive";
}

TEST(KeyedArchive, RandomDamageNeverCrashes) {
  Session session;
  session.token = "tok";
  session.place = shanghai();
  session.extra = regions();
  const std::string seed = *KeyedArchiver::archivedDataWithRootObject(session);
  // A fixed seed makes all 3000 rounds repeat exactly from run to run. The bound on edits is
  // redrawn on each check, but it still allows between one and four overwritten bytes. Results are
  // discarded: the test passes when neither call crashes.
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = seed;
    for (int e = 0; e < 1 + static_cast<int>(random() % 4); ++e) bytes[random() % bytes.size()] = char(random());
    (void)KeyedUnarchiver::unarchiveObjectOfClass<Session>(bytes);
    (void)KeyedUnarchiver::unarchiveObjectWithData(bytes);
  }
}

TEST(KeyedArchive, DictionariesMixPlainValuesAndObjects) {
  const Place place = shanghai();
  const std::vector<platform::ArchivedEntry> entries{
      {"place", {}, &place}, {"token", PlistValue("t")}, {"list", regions()}};
  auto data = KeyedArchiver::archivedDataWithRootDictionary(entries);
  ASSERT_TRUE(data);
  auto back = KeyedUnarchiver::unarchiveDictionaryWithData(*data);
  ASSERT_TRUE(back);
  // Entries come back in the order they were written.
  ASSERT_EQ(back->size(), 3u);
  EXPECT_EQ((*back)[0].key, "place");
  ASSERT_TRUE((*back)[0].object);
  EXPECT_EQ((*back)[0].object->decodeAs<Place>()->city, "上海");
  // The decoded object keeps its class, so it decodes as Place but not as Session.
  EXPECT_FALSE((*back)[0].object->decodeAs<Session>()) << "another class";
  EXPECT_EQ((*back)[1].value, PlistValue("t"));
  EXPECT_EQ((*back)[2].value, regions());

  // Read as plain values, a dictionary holding an object is not one; a list at the root is not a dictionary.
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(*data));
  EXPECT_FALSE(KeyedUnarchiver::unarchiveDictionaryWithData(*KeyedArchiver::archivedDataWithRootObject(regions())));
  // A dictionary with no entries archives and reads back as an empty list.
  auto plain = KeyedArchiver::archivedDataWithRootDictionary({});
  EXPECT_TRUE(KeyedUnarchiver::unarchiveDictionaryWithData(*plain)->empty());
}

// A record of the app's classes that holds two of its own kind.
struct Tree : platform::Codable {
  static constexpr std::string_view kArchiveClassName = "TestTree";
  size_t nodes = 1;
  std::string archiveClassName() const override { return std::string(kArchiveClassName); }
  // Writes nothing. Trees are built by editing the written property list in the test below.
  void encodeWithCoder(KeyedArchiver&) const override {}
  // Counts nodes as 1 plus each child's count. A shared child is counted once for every reference
  // to it.
  static std::optional<Tree> initWithCoder(const KeyedUnarchiver& coder) {
    Tree tree;
    for (const char* side : {"left", "right"}) {
      if (auto child = coder.decodeObjectOfClass<Tree>(side)) tree.nodes += child->nodes;
    }
    return tree;
  }
};

TEST(KeyedArchive, SharedObjectsAreDecodedOnceAndGraphsThatGrowPastTheBoundAreDamage) {
  // A small shared graph reads in full.
  PlistValue expected = PlistValue("leaf");
  // Each round wraps the value in a pair of itself, so three rounds give 2^3 = 8 "leaf" strings.
  for (int i = 0; i < 3; ++i) expected = PlistValue::array({expected, expected});
  EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(doublingArchive(3, "NSArray", "")), expected);
  auto small = KeyedUnarchiver::unarchiveDictionaryWithData(doublingArchive(3, "NSDictionary", "list"));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->at(0).value, expected);

  // 2^20 texts from a file of a few hundred bytes.
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(doublingArchive(20, "NSArray", "")));
  EXPECT_FALSE(KeyedUnarchiver::unarchiveDictionaryWithData(doublingArchive(20, "NSDictionary", "list")));
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectOfClass<Place>(doublingArchive(20, "TestPlace", "city")));

  // Objects of the app's classes referred to twice at each level.
  auto treeArchive = [](int levels) {
    // Starts from a one-level doublingArchive of TestTree and copies its root record.
    auto plist = *platform::property_list::read(doublingArchive(1, "TestTree", "left"));
    auto& objects = plist.find("$objects")->items();
    const uint64_t rootUid = *plist.find("$top")->find("root")->asUid();
    PlistValue node = objects[rootUid];
    // Without "left" the copy has no children and counts as one node.
    node.erase("left");
    uint64_t below = objects.size();
    objects.push_back(node);
    // Each level is a record whose left and right both refer to the level below. Four levels count
    // 1, 3, 7, 15, then 31 nodes.
    for (int i = 0; i < levels; ++i) {
      PlistValue level = node;
      level.set("left", PlistValue::uid(below));
      level.set("right", PlistValue::uid(below));
      objects.push_back(level);
      below = objects.size() - 1;
    }
    plist.find("$top")->set("root", PlistValue::uid(below));
    return *platform::property_list::write(plist);
  };
  auto tree = KeyedUnarchiver::unarchiveObjectOfClass<Tree>(treeArchive(4));
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->nodes, 31u);
  // Twenty levels would count 2^21 - 1 nodes through shared references, past the bound, so the
  // read fails.
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectOfClass<Tree>(treeArchive(20)));
}

TEST(KeyedArchive, DeepOrUnwritableValuesAreRefused) {
  PlistValue deep = PlistValue::array();
  // Wraps an empty array 100 times, giving 101 nested levels, which the archiver refuses.
  for (int i = 0; i < 100; ++i) deep = PlistValue::array({deep});
  EXPECT_FALSE(KeyedArchiver::archivedDataWithRootObject(deep));
  // An empty PlistValue and a bare uid are refused as roots too.
  EXPECT_FALSE(KeyedArchiver::archivedDataWithRootObject(PlistValue()));
  EXPECT_FALSE(KeyedArchiver::archivedDataWithRootObject(PlistValue::uid(3)));
}

}  // namespace
