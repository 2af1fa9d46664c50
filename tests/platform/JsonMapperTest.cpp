/*
 * Tests the mapping of JSON onto records and the parser beneath it. A record derives from
 * JsonRecord and describes its fields in a static ModelClass built by describeClass. fromText,
 * fromJson and the class's mapText all map through that description. MappedReply extends Envelope,
 * so the base's fields are mapped for it as well. The tests show how each field kind converts
 * values, that any field that cannot be taken fails the whole record with a reason, that text and
 * parsed input map alike, how the registry finds classes, and the parser's limits on nesting, size
 * and bad input.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "platform/json/Json.h"
#include "platform/json/JsonModelFields.h"
#include "platform/json/JsonParse.h"
#include "platform/json/ModelRegistry.h"

using platform::Json;
using platform::JsonAny;

namespace {

// Small records of every field kind, declared the way the app declares its replies.
class Item : public platform::JsonRecord<Item> {
 public:
  static const platform::ModelClass& classInfo() {
    // The function-local static is built on the first call and the same object is returned after
    // that; the registry test compares its address, so it must stay one instance.
    static const auto cls = platform::describeClass<Item>("TestItem", {VELMO_FIELD(Item, name, Required)});
    return cls;
  }
  // Required: an element without a name fails the whole record, even inside a list.
  std::string name;
};

class Envelope : public platform::JsonRecord<Envelope> {
 public:
  static const platform::ModelClass& classInfo() {
    static const auto cls = platform::describeClass<Envelope>(
        "TestEnvelope", {VELMO_FIELD(Envelope, count, Optional), VELMO_FIELD(Envelope, items, Required)});
    return cls;
  }
  // Text, though replies send a number: `"count": 2` maps to "2".
  std::optional<std::string> count;
  std::vector<Item> items;
};

// The second template argument makes Envelope's count and items part of this record's mapping;
// items stays required here too.
class MappedReply : public platform::JsonRecord<MappedReply, Envelope> {
 public:
  static const platform::ModelClass& classInfo() {
    static const auto cls = platform::describeClass<MappedReply, Envelope>(
        "TestReply",
        {VELMO_FIELD(MappedReply, text, Optional), VELMO_FIELD(MappedReply, number, Optional),
         VELMO_FIELD(MappedReply, page, Optional), VELMO_FIELD(MappedReply, any, Optional),
         VELMO_JSON_FIELD(MappedReply, list, Optional, List), VELMO_JSON_FIELD(MappedReply, dict, Optional, Dictionary),
         VELMO_FIELD(MappedReply, nested, Optional), VELMO_FIELD(MappedReply, more, Optional)});
    return cls;
  }
  std::optional<std::string> text;
  std::optional<double> number;
  // An integer field drops the fraction (3.9 gives 3), but a value beyond the range of long fails
  // the record rather than being clamped.
  std::optional<long> page;
  // Holds the raw JSON value as given; null or an absent key leaves it empty.
  JsonAny any;
  JsonAny list;
  JsonAny dict;
  std::optional<Item> nested;
  std::optional<std::vector<Item>> more;
};

TEST(JsonMapper, FieldKindsTakeTheirValues) {
  // Traced: `"name": 7` becomes "7", the number 116.397128 becomes the text "116.397128", and the
  // text "12.5" becomes the double 12.5. "extra" and "unknown" are ignored.
  const auto reply = MappedReply::fromText(R"({
      "items": [{"name": "a"}, {"name": 7, "extra": true}], "count": 2, "unknown": {"x": 1},
      "text": 116.397128, "number": "12.5", "page": 3.9, "any": [1, "two"], "list": [{"id": 1}],
      "dict": {"city": "上海"}, "nested": {"name": "n"}, "more": []})");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->count, "2");
  ASSERT_EQ(reply->items.size(), 2u);
  EXPECT_EQ(reply->items[1].name, "7");
  EXPECT_EQ(reply->text, "116.397128");
  EXPECT_EQ(reply->number, 12.5);
  EXPECT_EQ(reply->page, 3) << "an integer field keeps the whole part";
  EXPECT_EQ(*reply->any, Json::parse(R"([1, "two"])"));
  EXPECT_EQ((*reply->dict)["city"], "上海");
  EXPECT_EQ(reply->nested->name, "n");
  EXPECT_TRUE(reply->more && reply->more->empty());
}

TEST(JsonMapper, MissingOrNullOptionalFieldsStayEmpty) {
  const auto reply = MappedReply::fromText(R"({"items": [], "text": null, "any": null, "nested": null})");
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->count);
  EXPECT_FALSE(reply->text);
  EXPECT_FALSE(reply->number);
  EXPECT_FALSE(reply->any);
  EXPECT_FALSE(reply->nested);
  EXPECT_FALSE(reply->more);
}

TEST(JsonMapper, AnythingThatCannotBeTakenFailsTheWholeRecord) {
  // Each case must both fail and fill `why`. The cases are a null, a wrong shape, an unparsable
  // number, an integer out of range, a key in the wrong case, a root that is not an object, and
  // malformed text.
  const char* failing[] = {
      R"({})",                                 // required list (of the base class) missing
      R"({"items": null})",                    // null counts as missing
      R"({"items": [null]})",                  // a null element
      R"({"items": [{"name": "a"}, {}]})",     // one element without its required field
      R"({"items": {"name": "a"}})",           // an object where a list is expected
      R"({"items": [], "text": {"a": 1}})",    // an object where text is expected
      R"({"items": [], "text": [1]})",         // a list where text is expected
      R"({"items": [], "number": "twelve"})",  // text that is not a number
      R"({"items": [], "page": 1e300})",       // beyond the integer range
      R"({"items": [], "page": 99999999999999999999})",
      R"({"items": [], "list": {"a": 1}})",  // an object where a list is expected
      R"({"items": [], "dict": [1]})",       // a list where a dictionary is expected
      R"({"items": [], "nested": "n"})",     // text where a record is expected
      R"({"items": [], "nested": {}})",      // a nested record without its required field
      R"({"items": [], "more": [{"name": "x"}, 3]})",
      R"({"Items": []})",    // names are case-sensitive
      R"([{"items": []}])",  // not an object
      R"("text")",
      "",
      "{",
      R"({"items": [})",
      "nul",
      "\xff\xfe",
      "{\"items\": [], \"text\": \"\xc3\x28\"}",
  };
  for (const char* text : failing) {
    std::string why;
    EXPECT_FALSE(MappedReply::fromText(text, &why)) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
}

TEST(JsonMapper, NumbersAndBooleansBecomeDecimalText) {
  const struct {
    const char* json;
    const char* text;
  } cases[] = {{"0", "0"},
               {"12", "12"},
               {"-3", "-3"},
               {"1.0", "1"},
               {"0.5", "0.5"},
               {"1e300", "1e+300"},
               {"true", "1"},
               {"false", "0"},
               {"18446744073709551615", "18446744073709551615"},
               {"123456789012345678901234", "1.2345678901234569e+23"},
               {R"("")", ""}};
  for (const auto& c : cases) {
    const auto item = Item::fromText(std::string(R"({"name": )") + c.json + "}");
    ASSERT_TRUE(item) << c.json;
    EXPECT_EQ(item->name, c.text) << c.json;
  }
}

class Measure : public platform::JsonRecord<Measure> {
 public:
  static const platform::ModelClass& classInfo() {
    static const auto cls = platform::describeClass<Measure>("TestMeasure", {VELMO_FIELD(Measure, metres, Required)});
    return cls;
  }
  // A float field takes a value only if it fits single precision. 3.4e38 fits, while 3.5e38 and
  // -1e300 fail rather than becoming infinite. Numeric text is parsed, and null fails because the
  // field is required.
  float metres = 0;
};

TEST(JsonMapper, SinglePrecisionFieldsTakeNumbersWithinTheirRange) {
  const struct {
    const char* json;
    std::optional<float> metres;
  } cases[] = {
      {"12.5", 12.5f},
      {"-3", -3.0f},
      {R"("1234.56")", 1234.56f},
      {"true", 1.0f},
      {"3.4e38", 3.4e38f},
      {"3.5e38", std::nullopt},
      {"-1e300", std::nullopt},
      {R"("far")", std::nullopt},
      {"[1]", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    std::string why;
    const auto measure = Measure::fromText(std::string(R"({"metres": )") + c.json + "}", &why);
    if (!c.metres) {
      EXPECT_FALSE(measure) << c.json;
      EXPECT_FALSE(why.empty()) << c.json;
      continue;
    }
    ASSERT_TRUE(measure) << c.json << ": " << why;
    EXPECT_EQ(measure->metres, *c.metres) << c.json;
  }
}

TEST(JsonMapper, MappingFromAParsedValueLeavesItIntact) {
  const Json value = Json::parse(R"({"items": [{"name": "a"}], "text": "t", "any": {"k": [1, 2]}})");
  const Json before = value;
  // A const value is read and not consumed; the second call passes an rvalue, and the mapped
  // result must match either way.
  const auto reply = MappedReply::fromJson(value);
  ASSERT_TRUE(reply);
  EXPECT_EQ(value, before);
  EXPECT_EQ(reply->items[0].name, "a");

  Json movable = before;
  const auto moved = MappedReply::fromJson(std::move(movable));
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->text, "t");
  EXPECT_EQ(*moved->any, before["any"]);
}

// Every field of a reply, with the order of keys inside the JSON values it keeps.
std::string describe(const std::optional<MappedReply>& reply) {
  if (!reply) return "none";
  const auto text = [](const std::optional<std::string>& t) { return t ? "\"" + *t + "\"" : std::string("-"); };
  const auto any = [](const JsonAny& a) { return a ? platform::dumpJson(*a) : std::string("-"); };
  std::string out = "count=" + text(reply->count) + " items=";
  for (const Item& item : reply->items) out += "[" + item.name + "]";
  out += " text=" + text(reply->text) + " number=" + (reply->number ? std::to_string(*reply->number) : "-") +
         " page=" + (reply->page ? std::to_string(*reply->page) : "-") + " any=" + any(reply->any) +
         " list=" + any(reply->list) + " dict=" + any(reply->dict) +
         " nested=" + (reply->nested ? reply->nested->name : "-") + " more=";
  if (reply->more) {
    out += "{";
    for (const Item& item : *reply->more) out += "[" + item.name + "]";
    out += "}";
  } else {
    out += "-";
  }
  return out;
}

TEST(JsonMapper, TextMapsAsItsParsedValueDoes) {
  const std::string deepInside =
      std::string(platform::kMaxJsonDepth - 1, '[') + std::string(platform::kMaxJsonDepth - 1, ']');
  const std::string tooDeep = std::string(platform::kMaxJsonDepth, '[') + std::string(platform::kMaxJsonDepth, ']');
  const std::string cases[] = {
      R"({"items": [{"name": "a"}, {"name": 2.5, "name2": null}], "count": "3", "text": "上海 \u00e9\"\n",
          "number": 7, "page": "12", "any": {"z": 1, "a": [true, null, {"y": 2, "b": 3}]}, "list": [],
          "dict": {"b": 1, "a": 2}, "nested": {"name": "n", "extra": [1, {"x": {}}]}, "more": [{"name": "m"}]})",
      R"({"unknown": {"items": 5, "deeper": [[{"name": null}]]}, "items": [], "more": []})",
      // a repeated key: the last value counts, whether it is a value or null
      R"({"items": [{"name": "first"}], "text": "a", "text": "b", "any": {"k": 1, "j": 2, "k": 3}})",
      R"({"items": [], "text": "a", "text": null, "nested": {"name": "x"}, "nested": null})",
      R"({"items": [{"name": "x"}], "items": null})",
      R"({"items": null, "items": [{"name": "y", "name": "z"}]})",
      R"({"items": [], "text": {"a": 1}, "text": "kept"})",
      R"({"items": [], "more": [{"name": "a"}], "more": [{"name": "b"}, {"name": "c"}]})",
      R"({"items": [], "count": null, "nested": {"name": "p"}, "list": [1, [2, [3]]]})",
      R"({"items": [{"name": "a"}], "text": 5, "text": {"x": 1}})",
      R"({"items": [], "any": )" + deepInside + "}",
      R"({"items": [], "any": )" + tooDeep + "}",
      R"({"items": [], "unknown": )" + tooDeep + "}",
      R"({"items": [], "more": [{"name": "a"}, null]})",
      R"({"items": []} {"items": []})",
      std::string("{\"items\": [], \"text\": \"a") + '\0' + "b\"}",
      R"({"items": [], "text": "\ud800"})",
      R"(  {"items": [], "page": -0}  )",
  };
  for (const std::string& text : cases) {
    std::optional<MappedReply> fromParsed;
    // Each case maps three ways: parseJson then fromJson, fromText, and the class's mapText. When
    // parseJson refuses the text, fromParsed stays empty, so the other two must fail as well.
    if (auto parsed = platform::parseJson(text)) fromParsed = MappedReply::fromJson(std::move(*parsed));
    std::string why;
    const auto fromText = MappedReply::fromText(text, &why);
    EXPECT_EQ(describe(fromText), describe(fromParsed)) << text;
    // A reason is given exactly when mapping fails.
    EXPECT_EQ(why.empty(), fromText.has_value()) << text;
    const auto viaClass = MappedReply::classInfo().mapText(text);
    // mapText returns a base record; the dynamic_cast recovers MappedReply so describe can read
    // it.
    EXPECT_EQ(describe(viaClass ? std::optional<MappedReply>(dynamic_cast<MappedReply&>(*viaClass)) : std::nullopt),
              describe(fromParsed))
        << text;
  }
}

TEST(JsonMapper, ClassesAreFoundByExactNameAndKnowTheirBases) {
  auto& registry = platform::ModelRegistry::shared();
  EXPECT_TRUE(registry.add(MappedReply::classInfo()));
  // Adding the same class twice still reports success.
  EXPECT_TRUE(registry.add(MappedReply::classInfo())) << "registering again is harmless";
  const platform::ModelClass* cls = registry.find("TestReply");
  ASSERT_EQ(cls, &MappedReply::classInfo());
  // Lookup is exact, with no case folding or trimming of spaces.
  EXPECT_EQ(registry.find("testreply"), nullptr);
  EXPECT_EQ(registry.find("TestReply "), nullptr);

  // isKindOf follows the base named in describeClass, upward only; an unrelated class is never a
  // kind.
  EXPECT_TRUE(cls->isKindOf(Envelope::classInfo()));
  EXPECT_FALSE(Envelope::classInfo().isKindOf(MappedReply::classInfo()));
  EXPECT_FALSE(cls->isKindOf(Item::classInfo()));

  auto record = cls->mapText(R"({"items": [], "text": "x"})");
  ASSERT_TRUE(record);
  EXPECT_EQ(&record->modelClass(), &MappedReply::classInfo());
  EXPECT_EQ(dynamic_cast<MappedReply&>(*record).text, "x");
  // A mapping that fails gives nullptr. make() builds a default record of the concrete class.
  EXPECT_EQ(cls->mapText("[]"), nullptr);
  EXPECT_NE(dynamic_cast<MappedReply*>(cls->make().get()), nullptr);
}

TEST(JsonMapper, RecordsAreIndependentCopies) {
  auto original = MappedReply::fromText(R"({"items": [{"name": "a"}], "any": {"k": 1}})");
  ASSERT_TRUE(original);
  MappedReply copy = *original;
  original->items[0].name = "changed";
  (*original->any)["k"] = 2;
  EXPECT_EQ(copy.items[0].name, "a");
  EXPECT_EQ((*copy.any)["k"], 1);
}

// An object of many keys reads as the library's own reader reads it (a repeated key keeps its first place and
// takes its last value), in time that grows with its size: 100,000 keys searched one by one would take hours.
TEST(JsonParse, AnObjectOfManyKeysReadsAsTheLibraryReadsIt) {
  const auto object = [](int keys) {
    std::string text = "{";
    for (int i = 0; i < keys; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    // Repeats, of a key read before the object was indexed and of one read after, with nested objects alike.
    return text + "\"k5\": \"again\", \"k" + std::to_string(keys - 1) + "\": {\"a\": 1, \"a\": [2]}}";
  };
  // Several sizes, including 31 to 33, are each compared with the library's own reader.
  for (const int keys : {10, 31, 32, 33, 2000}) {
    SCOPED_TRACE(keys);
    const std::string text = object(keys);
    const auto parsed = platform::parseJson(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, Json::parse(text));
    // Keys keep the order they were written in.
    EXPECT_EQ(parsed->begin().key(), "k0");
  }
  const auto large = platform::parseJson(object(100000));
  ASSERT_TRUE(large);
  EXPECT_EQ(large->size(), 100000u);
  EXPECT_EQ((*large)["k5"], "again");
  EXPECT_EQ((*large)["k99999"], Json::parse(R"({"a": [2]})"));
  // The repeated k5 keeps the sixth place from its first occurrence while taking its last value.
  EXPECT_EQ(std::next(large->begin(), 5).key(), "k5");
}

TEST(JsonParse, RefusesDeepNestingAndBadTextWithoutThrowing) {
  // 100,000 levels must be refused by returning empty, without throwing.
  EXPECT_FALSE(platform::parseJson(std::string(100000, '[') + std::string(100000, ']')));
  const std::string deepest = std::string(platform::kMaxJsonDepth, '[') + std::string(platform::kMaxJsonDepth, ']');
  EXPECT_TRUE(platform::parseJson(deepest));
  // Brackets inside a string do not count toward nesting.
  EXPECT_TRUE(platform::parseJson(R"({"k": "[[[[[[ not nesting \" [[["})"));
  // A number beyond the range of a double is refused rather than read as infinite.
  EXPECT_FALSE(platform::parseJson("1e400"));
  // The explicit length keeps the NUL byte in the text, where a value should stand, and the text
  // is refused.
  EXPECT_FALSE(platform::parseJson(std::string("{\"a\":\0}", 7)));
  // Dumping text that is not valid UTF-8 gives output instead of throwing.
  EXPECT_EQ(platform::dumpJson(Json("\xff")), "\"\xEF\xBF\xBD\"");
}

}  // namespace
