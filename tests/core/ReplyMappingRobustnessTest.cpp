// Malformed and hostile reply texts: each yields a record or none, never a crash or a half-filled record.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "MappingCases.h"
#include "core/network/DoNetRespondModel.h"
#include "core/network/HealthDataModels.h"
#include "core/network/MyVoucherModel.h"
#include "core/network/NearbyMerchantsModel.h"
#include "platform/json/Json.h"
#include "platform/json/JsonModelFields.h"
#include "platform/text/NumberText.h"

namespace {

using namespace std::string_literals;
using platform::Json;
using velmo_test::as;
using velmo_test::replyClass;
using velmo_test::runMappingCases;

// A record with an integer field. No reply class of the core services declares one, but the mapper
// supports them and the servers' counts may arrive out of range.
class CountProbeModel : public platform::JsonRecord<CountProbeModel> {
 public:
  // The class description is built once, on first use, as a function-local static. It lists count
  // as a long and label as a text, both optional.
  static const platform::ModelClass& classInfo() {
    static const auto cls = platform::describeClass<CountProbeModel>(
        "CountProbeModel",
        {VELMO_FIELD(CountProbeModel, count, Optional), VELMO_FIELD(CountProbeModel, label, Optional)});
    return cls;
  }

  std::optional<long> count;
  std::optional<std::string> label;
};

// These two strings are shared by the deep-nesting cases below.
const std::string kDeepOpen(100000, '[');
const std::string kDeepClose(100000, ']');

// Builds depth empty nested lists: nested(3) is "[[[]]]".
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Only text that is exactly one JSON object maps. Empty or blank text, truncation, trailing text,
// a non-object at the top and the JSON extensions of single quotes, trailing commas, comments and
// NaN are all refused.
TEST(MalformedReply, TextThatIsNotOneJsonObjectMapsToNothing) {
  runMappingCases({
      {"empty", "NearbyMerchantsListModel", "", false},
      {"blank", "NearbyMerchantsListModel", " \r\n\t", false},
      {"truncated inside a record", "NearbyMerchantsListModel", R"({"data":[{"sid":"1")", false},
      {"truncated before the end", "NearbyMerchantsListModel", R"({"data":[])", false},
      {"truncated inside a text", "NearbyMerchantsListModel", R"({"data":[{"sname":"老北)", false},
      {"trailing garbage", "NearbyMerchantsListModel", R"({"data":[]}})", false},
      {"two objects", "NearbyMerchantsListModel", R"({"data":[]} {"data":[]})", false},
      {"list at the top", "NearbyMerchantsListModel", R"([{"data":[]}])", false},
      {"text at the top", "NearbyMerchantsListModel", R"("{\"data\":[]}")", false},
      {"number at the top", "NearbyMerchantsListModel", "42", false},
      {"null at the top", "NearbyMerchantsListModel", "null", false},
      {"single quotes", "NearbyMerchantsListModel", "{'data':[]}", false},
      {"trailing comma", "NearbyMerchantsListModel", R"({"data":[],})", false},
      {"comment", "NearbyMerchantsListModel", R"({"data":[] /* none */})", false},
      {"NaN", "DoNetRespondModel", R"({"Code":NaN})", false},
      {"list at the top of a configured reply", "DoNetRespondModel", R"([{"Code":200}])", false},
      {"text at the top of a lookup reply", "IpTaobaoModel", R"("0")", false},
  });
}

// One value of the wrong JSON type anywhere refuses the whole reply, whatever field or depth it
// sits at.
TEST(MalformedReply, ValuesOfTheWrongShapeFailTheWholeReply) {
  runMappingCases({
      {"object where text is expected", "NearbyMerchantsListModel", R"({"data":[{"sid":{"v":1}}]})", false},
      {"list where text is expected", "NearbyMerchantsListModel", R"({"data":[{"sid":["1"]}]})", false},
      {"list where a record is expected", "NearbyMerchantsListModel", R"({"data":[[]]})", false},
      {"number where a record is expected", "NearbyMerchantsListModel", R"({"data":[1]})", false},
      {"text where a list is expected", "NearbyMerchantsListModel", R"({"data":"[]"})", false},
      {"object where a list is expected", "NearbyMerchantsListModel", R"({"data":{}})", false},
      {"text where a record is expected", "LoginInfoModel", R"({"errInfoList":[],"dbUserInfo":"u-7"})", false},
      {"list where a dictionary is expected", "IpTaobaoModel", R"({"code":"0","data":[{"city":"北京市"}]})", false},
      {"object where a number is expected", "DoNetRespondModel", R"({"Code":{"v":200}})", false},
  });
}

// Numbers beyond the range of a double are refused. A large but finite number can still fill a
// text or numeric field, while an integer field also needs the value within its own range.
TEST(MalformedReply, HugeNumbers) {
  runMappingCases({
      // Beyond the range of a double: not valid JSON for the parser.
      {"1e400", "NearbyMerchantsListModel", R"({"data":[],"totalCount":1e400})", false},
      {"-1e400", "DoNetRespondModel", R"({"Code":-1e400})", false},
      {"1e300 into text", "NearbyMerchantsListModel", R"({"data":[],"totalCount":1e300})", true,
       as<NearbyMerchantsListModel>([](const NearbyMerchantsListModel& r) { EXPECT_EQ(r.totalCount, "1e+300"); })},
      {"23 digits into text", "NearbyMerchantsListModel", R"({"data":[],"totalCount":99999999999999999999999})", true,
       as<NearbyMerchantsListModel>([](const NearbyMerchantsListModel& r) {
         // The number maps even though it has too many digits for any integer type.
         ASSERT_TRUE(r.totalCount.has_value());
         // Too long for an integer, the number is read as a double: its text reads back as that double.
         EXPECT_EQ(platform::number_text::parseDouble(*r.totalCount), 1e23);
       })},
      {"23 digits into a number field", "DoNetRespondModel", R"({"Code":99999999999999999999999})", true,
       as<DoNetRespondModel>([](const DoNetRespondModel& r) { EXPECT_EQ(r.Code, 1e23); })},
  });

  // An empty count means the reply must be refused with a reason.
  struct Case {
    const char* json;
    std::optional<long> count;
  };
  // 9223372036854775807 fits and one more does not. 1e300 and the 23-digit values are refused even
  // though a double can hold them.
  const Case cases[] = {
      {"99999999999999999999999", std::nullopt},
      {"-99999999999999999999999", std::nullopt},
      {"1e300", std::nullopt},
      {"1e400", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"9223372036854775807", 9223372036854775807L},
      {"-9223372036854775807", -9223372036854775807L},
      {"12", 12L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::string why;
    // label is valid text, so any refusal comes from count alone.
    auto probe = CountProbeModel::fromText(std::string(R"({"label":"x","count":)") + c.json + "}", &why);
    if (!c.count) {
      EXPECT_FALSE(probe.has_value());
      // A refusal must always give a reason.
      EXPECT_FALSE(why.empty());
      continue;
    }
    ASSERT_TRUE(probe.has_value()) << why;
    EXPECT_EQ(probe->count, c.count);
  }
}

// Very deep or unclosed nesting, in a kept value, at the top or in a text field, is refused
// without crashing. Nesting 200 lists deep maps.
TEST(MalformedReply, DeepNesting) {
  runMappingCases({
      {"100000 open lists in Data", "DoNetRespondModel", R"({"Code":200,"Data":)" + kDeepOpen, false},
      {"100000 closed lists in Data", "DoNetRespondModel", R"({"Code":200,"Data":)" + kDeepOpen + kDeepClose + "}",
       false},
      {"100000 open objects", "NearbyMerchantsListModel", std::string(100000, '{'), false},
      {"deep lists inside a merchant", "NearbyMerchantsListModel",
       R"({"data":[{"sid":)" + kDeepOpen + kDeepClose + "}]}", false},
      {"200 lists in Data", "DoNetRespondModel", R"({"Code":200,"Data":)" + nested(200) + "}", true,
       as<DoNetRespondModel>([](const DoNetRespondModel& r) {
         ASSERT_TRUE(r.Data.has_value());
         int depth = 0;
         // The loop walks into each first element and stops at the innermost empty list, so 200
         // nested lists count as 199.
         for (const Json* v = r.Data.get(); v->is_array() && !v->empty(); v = &(*v)[0]) ++depth;
         EXPECT_EQ(depth, 199);
       })},
      // Brackets inside texts are not nesting.
      {"100000 brackets in a text", "NearbyMerchantsListModel",
       R"({"data":[{"sname":")" + kDeepOpen + R"(","promotion":"\"[{"}]})", true,
       as<NearbyMerchantsListModel>([](const NearbyMerchantsListModel& r) {
         ASSERT_EQ(r.data.size(), 1u);
         // The text holds all 100000 brackets unchanged.
         EXPECT_EQ(r.data[0].sname, kDeepOpen);
         EXPECT_EQ(r.data[0].promotion, "\"[{");
       })},
      {"escaped quotes around brackets in a text", "NearbyMerchantsListModel",
       R"({"data":[{"sname":"\"\\)" + std::string(300, '[') + R"(\""}]})", true,
       as<NearbyMerchantsListModel>([](const NearbyMerchantsListModel& r) {
         ASSERT_EQ(r.data.size(), 1u);
         EXPECT_EQ(r.data[0].sname, "\"\\" + std::string(300, '[') + "\"");
       })},
  });
}

// Any invalid UTF-8 refuses the reply, even inside a key or the value of a key that is ignored,
// and so does a lone surrogate escape. A raw NUL byte is refused too, while an escaped one is
// kept.
TEST(MalformedReply, InvalidUtf8AndNulBytes) {
  runMappingCases({
      {"invalid bytes in a text", "NearbyMerchantsListModel", "{\"data\":[{\"sname\":\"\xff\xfe\"}]}", false},
      {"overlong encoding", "NearbyMerchantsListModel", "{\"data\":[{\"sname\":\"\xc0\xaf\"}]}", false},
      {"truncated sequence", "NearbyMerchantsListModel", "{\"data\":[{\"sname\":\"\xe4\xb8\"}]}", false},
      {"encoded surrogate", "NearbyMerchantsListModel", "{\"data\":[{\"sname\":\"\xed\xa0\x80\"}]}", false},
      {"lone surrogate escape", "NearbyMerchantsListModel", R"({"data":[{"sname":"\ud800"}]})", false},
      {"invalid bytes in an ignored key's value", "NearbyMerchantsListModel", "{\"data\":[],\"x\":\"\xff\"}", false},
      {"invalid bytes in a key", "NearbyMerchantsListModel", "{\"data\":[],\"\xff\":\"x\"}", false},
      {"surrogate pair escape", "NearbyMerchantsListModel", R"({"data":[{"sname":"\ud83d\ude00 面"}]})", true,
       as<NearbyMerchantsListModel>([](const NearbyMerchantsListModel& r) {
         ASSERT_EQ(r.data.size(), 1u);
         // The escaped surrogate pair is combined into one four-byte UTF-8 sequence followed by
         // the rest of the text.
         EXPECT_EQ(r.data[0].sname, "\xf0\x9f\x98\x80 面");
       })},
      {"NUL before the object", "NearbyMerchantsListModel", '\0' + R"({"data":[]})"s, false},
      {"raw NUL in a text", "NearbyMerchantsListModel", "{\"data\":[{\"sname\":\"a\0b\"}]}"s, false},
      {"escaped NUL in a text", "NearbyMerchantsListModel", R"({"data":[{"sname":"a\u0000b"}]})", true,
       as<NearbyMerchantsListModel>([](const NearbyMerchantsListModel& r) {
         ASSERT_EQ(r.data.size(), 1u);
         // The escaped NUL stays inside the mapped text, so the expected value is built with the s
         // suffix to keep its length of 3.
         EXPECT_EQ(r.data[0].sname, "a\0b"s);
       })},
  });
}

// A NUL byte is not JSON, so a reply with one after its object is not one JSON object either. The parser
// currently stops reading at the first NUL and maps such a reply; enable once it refuses them.
TEST(MalformedReply, NulAfterTheObjectIsRefused) {
  runMappingCases({
      {"NUL after the object", "NearbyMerchantsListModel", R"({"data":[]})"s + '\0', false},
      {"NUL and another reply after the object", "NearbyMerchantsListModel",
       R"({"data":[]})"s + '\0' + R"({"data":{"broken")", false},
  });
}

// A valid reply of each kind, the seeds of the random inputs below.
const std::vector<std::string>& seedReplies() {
  // One valid reply for each class in kReplyClasses, in the same order; input i starts from seed i
  // modulo 4.
  static const std::vector<std::string> seeds = {
      R"({"totalCount":"57","data":[{"sid":"1024","logo":"http://img.example/1024.png","sname":"老北京炸酱面",
          "businessCircle":"王府井","promotion":"满100减20","servicestar":4,"categlory":"美食",
          "geo":"116.397128,39.916527","valuation":"人均45元","target":"shop"},{"sid":1025,"geo":null}]})",
      R"({"totalcount":1,"data":[{"Id":"1","CStatus":0,"BName":"店","vc":{"Title":"10元","IsPast":false,
          "Denomination":10.5,"list":[1,[2,{"a":null}]]}}]})",
      R"({"successCount":"1","errorCount":"0","errInfoList":[{"errorCode":"E","errorDes":"d","pkInfo":"p"}],
          "weight":"65","userHealthList":[{"id":1,"weight":68.5,"date":"2015-06-01"},{"height":"175"}]})",
      R"({"Code":200,"Message":"ok","RequestId":"r","Data":{"b":[1,2.5e3,true,"\u00e9\ud83d\ude00"],"a":{}}})",
  };
  return seeds;
}

const char* const kReplyClasses[] = {"NearbyMerchantsListModel", "MyVoucherModel", "HealthHistoryDataModel",
                                     "DoNetRespondModel"};

// Applies 1 to 4 random edits to a copy of the text. pick(n) returns a value from 0 to n
// inclusive, so the six cases 0 to 5 are all reachable. Every position stays in range: erase,
// substr, insert and resize accept the end position, and cases 0 and 5 check at first.
std::string mutate(std::string text, std::mt19937& rng) {
  // The alphabet mixes JSON punctuation, digits and the letters of the literals with non-ASCII
  // bytes.
  static const std::string kStructural = "{}[]\":,\\0123456789.-+eEtrufnalsu \xff\xc3\xa9";
  auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(rng); };
  const size_t steps = 1 + pick(3);
  for (size_t s = 0; s < steps; ++s) {
    const size_t at = pick(text.size());
    switch (pick(5)) {
      case 0:
        // Overwrites one byte with any value from 0 to 255.
        if (at < text.size()) text[at] = static_cast<char>(pick(255));
        break;
      case 1:
        // The bound is size minus 1 so the index stays on a real character.
        text.insert(at, 1, kStructural[pick(kStructural.size() - 1)]);
        break;
      case 2:
        text.erase(at, pick(16));
        break;
      case 3:
        // Copies up to 64 characters from at and inserts them at another random position,
        // duplicating fragments of structure.
        text.insert(pick(text.size()), text.substr(at, pick(64)));
        break;
      case 4:
        // Truncates the text at the chosen position.
        text.resize(at);
        break;
      default:
        // Swaps two bytes; the second index is always in range because at being in range means the
        // text is not empty.
        if (at < text.size()) std::swap(text[at], text[pick(text.size() - 1)]);
        break;
    }
  }
  return text;
}

// Maps one input with every reply class by both entry points, which must agree; a refusal gives a reason.
void mapEverywhere(const std::string& text) {
  // Each class must either return a record that reports that very class or refuse with a non-empty
  // reason.
  for (const char* name : kReplyClasses) {
    const platform::ModelClass* cls = replyClass(name);
    ASSERT_NE(cls, nullptr);
    std::string why;
    auto record = cls->mapText(text, &why);
    if (record) {
      EXPECT_EQ(&record->modelClass(), cls);
    } else {
      EXPECT_FALSE(why.empty());
    }
  }
  // The typed fromText and the class-level mapText must agree on whether the text maps.
  EXPECT_EQ(NearbyMerchantsListModel::fromText(text).has_value(),
            replyClass("NearbyMerchantsListModel")->mapText(text) != nullptr);
  EXPECT_EQ(HealthHistoryDataModel::fromText(text).has_value(),
            replyClass("HealthHistoryDataModel")->mapText(text) != nullptr);
}

// A fixed seed makes every run use the same inputs. Every eighth input is 0 to 256 random bytes;
// the rest are mutations of the seeds, taken in turn.
TEST(MalformedReply, RandomAndMutatedBytes) {
  std::mt19937 rng(20150601);
  int mapped = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string text;
    if (i % 8 == 0) {
      text.resize(std::uniform_int_distribution<size_t>(0, 256)(rng));
      for (char& c : text) c = static_cast<char>(rng());
    } else {
      text = mutate(seedReplies()[i % seedReplies().size()], rng);
    }
    SCOPED_TRACE(::testing::Message() << "input " << i);
    mapEverywhere(text);
    // Stops at the first fatal failure instead of repeating it over thousands of inputs.
    if (HasFatalFailure()) return;
    // Counts inputs that either of two classes still maps, for the check after the loop.
    mapped += MyVoucherModel::fromText(text) || NearbyMerchantsListModel::fromText(text) ? 1 : 0;
  }
  // Some mutations leave a mappable reply, so both outcomes were exercised.
  EXPECT_GT(mapped, 0);
}

// Below depth 3 any of 8 kinds can be chosen, but deeper only the scalar cases 0 to 5, so nesting
// stays shallow and recursion ends. Containers hold 0 to 2 values. Case 5 gives the unsigned
// 64-bit maximum, which lies beyond the signed range of case 2.
Json randomValue(std::mt19937& rng, int depth) {
  switch (std::uniform_int_distribution<int>(0, depth > 2 ? 5 : 7)(rng)) {
    case 0:
      return nullptr;
    case 1:
      return std::uniform_int_distribution<int>(0, 1)(rng) == 1;
    case 2:
      return std::uniform_int_distribution<int64_t>(INT64_MIN, INT64_MAX)(rng);
    case 3:
      return std::uniform_real_distribution<double>(-1e10, 1e10)(rng);
    case 4:
      return "t" + std::to_string(rng() % 100);
    case 5:
      return std::numeric_limits<uint64_t>::max();
    case 6: {
      Json list = Json::array();
      for (int n = rng() % 3; n > 0; --n) list.push_back(randomValue(rng, depth + 1));
      return list;
    }
    default: {
      Json object = Json::object();
      // The keys count down from n, so the keys in one object never repeat.
      for (int n = rng() % 3; n > 0; --n) object["k" + std::to_string(n)] = randomValue(rng, depth + 1);
      return object;
    }
  }
}

// Replaces one value anywhere in the tree.
void replaceRandomValue(Json& root, std::mt19937& rng) {
  // Descends into a random child with a 3 in 4 chance per level, and stops at a scalar or an empty
  // container. The root itself can be replaced, turning the reply into a non-object that every
  // class must refuse.
  Json* node = &root;
  while ((node->is_object() || node->is_array()) && !node->empty() && rng() % 4 != 0) {
    const size_t index = rng() % node->size();
    auto it = node->begin();
    // std::advance steps the iterator of an object or a list alike to the chosen child.
    std::advance(it, static_cast<std::ptrdiff_t>(index));
    node = &*it;
  }
  *node = randomValue(rng, 0);
}

// Parsed replies whose values change type: mapping by copy and by move must agree, value for value.
TEST(MalformedReply, ValuesOfRandomTypes) {
  std::mt19937 rng(1433131200);
  for (int i = 0; i < 2000; ++i) {
    // The mutated tree starts from a fresh parse of seed i modulo 4.
    Json reply = Json::parse(seedReplies()[i % seedReplies().size()]);
    for (int n = 1 + rng() % 3; n > 0; --n) replaceRandomValue(reply, rng);
    SCOPED_TRACE(::testing::Message() << "input " << i << ": " << reply.dump());
    for (const char* name : kReplyClasses) {
      const platform::ModelClass* cls = replyClass(name);
      ASSERT_NE(cls, nullptr);
      // Mapping a const value and a moved copy must both succeed or both fail for each class.
      auto copied = cls->map(reply);
      Json consumed = reply;
      auto moved = cls->map(std::move(consumed));
      ASSERT_EQ(copied == nullptr, moved == nullptr) << name;
    }
    auto copied = HealthHistoryDataModel::fromJson(reply);
    // The temporary copy is moved in, so reply stays intact for the rest of the loop.
    auto moved = HealthHistoryDataModel::fromJson(Json(reply));
    ASSERT_EQ(copied.has_value(), moved.has_value());
    if (copied) {
      // Beyond both succeeding, the two results must hold equal values, list entries included.
      EXPECT_EQ(copied->weight, moved->weight);
      EXPECT_EQ(copied->errorCount, moved->errorCount);
      ASSERT_EQ(copied->userHealthList.size(), moved->userHealthList.size());
      for (size_t k = 0; k < copied->userHealthList.size(); ++k) {
        EXPECT_EQ(copied->userHealthList[k].weight, moved->userHealthList[k].weight);
        EXPECT_EQ(copied->userHealthList[k].id, moved->userHealthList[k].id);
      }
    }
  }
}

}  // namespace
