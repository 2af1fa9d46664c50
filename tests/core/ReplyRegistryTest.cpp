// Reply classes as the request tables and the router transport see them: found by exact name, with the keys
// the servers send, the right keys required, and the router replies recognisable as such.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MappingCases.h"
#include "core/network/JavaBasicRespondModel.h"
#include "platform/json/Json.h"

namespace {

using platform::Json;
using velmo_test::replyClass;

// One row per reply class: the name it is registered under, the keys it declares itself in field
// order, and the JSON text of its smallest mappable reply. Keys in minimal that are missing from
// keys, such as errInfoList for the health replies, belong to the base class.
struct ReplyShape {
  const char* name;
  // The keys the class declares itself, in order; a router reply's envelope keys come from its base.
  std::vector<std::string> keys;
  // The smallest reply that maps: exactly the required keys, the base's included.
  const char* minimal;
};

// The table is built once, on the first call, as a function-local static and returned by
// reference. All three table-driven tests below walk the same rows.
const std::vector<ReplyShape>& replyShapes() {
  static const std::vector<ReplyShape> shapes = {
      {"NearbyMerchantsListModel", {"data", "totalCount"}, R"({"data":[]})"},
      {"NearbyMerchantsModel",
       {"sid", "logo", "sname", "businessCircle", "promotion", "servicestar", "categlory", "geo", "valuation",
        "target"},
       "{}"},
      {"NeabyPageListModel", {"data", "totalCount"}, R"({"data":[]})"},
      {"NeabyPageModel", {"id", "logo", "text", "value", "color", "target", "sort", "brandlist"}, "{}"},
      {"NearbyFilterModel", {"nears", "sorts"}, R"({"nears":[],"sorts":[]})"},
      {"ShareIntergralModel", {"value", "totalValue"}, "{}"},
      {"IntegralListModel", {"list", "totalCount"}, R"({"list":[]})"},
      {"IntegralModel", {"Created", "ID", "RelatedID", "Remark", "TotalValue", "Type", "UserID", "Value"}, "{}"},
      {"ScorecommodityModel", {"scorecommoditylist"}, R"({"scorecommoditylist":[]})"},
      {"IntegralcommodityModel", {"commodityinfo", "imgurl", "name", "score", "title"}, "{}"},
      {"PushMessageListModel", {"Data"}, R"({"Data":[]})"},
      {"PushMessageModel",
       {"created_at", "id", "mid", "title", "idstr", "text", "source", "cover_pic", "geo", "timestamp",
        "client_readed"},
       "{}"},
      {"PushDiscountListModel", {"data"}, R"({"data":[]})"},
      {"MyVoucherModel", {"data", "totalcount"}, R"({"data":[]})"},
      {"SingleMyVoucherModel",
       {"Id", "UId", "CodeID", "UName", "VId", "VTitle", "VContent", "Created", "Updated", "CStatus", "BStatus", "BId",
        "BName", "BLogo", "vc"},
       "{}"},
      {"GetOrderListModel", {"sellerInfoList"}, R"({"sellerInfoList":[]})"},
      {"GetOrderModel", {"id", "name", "url", "color", "isRss", "pessColor"}, "{}"},
      {"IpTaobaoModel", {"code", "data"}, R"({"code":"0","data":{}})"},
      {"DBUserInfoModel",
       {"id",           "userId",    "phone",      "logo",      "nickName",      "gender",     "area",
        "introduction", "birth",     "trendCover", "backImage", "createTime",    "updateTime", "createBy",
        "updateBy",     "isDeleted", "longitude",  "latitude",  "disUpdateTime", "distance",   "remark"},
       "{}"},
      {"DBFriendRequestModel",
       {"id", "userId", "friendId", "verifyContent", "phone", "nickName", "logo", "handleResult", "friendResource",
        "createTime", "updateTime", "gender", "area", "introduction", "birth", "trendCover", "backImage"},
       "{}"},
      {"HealthScanModel", {"result"}, R"({"errInfoList":[]})"},
      {"HealthCurrentDataModel", {"height", "weight", "bodyFat", "result"}, R"({"errInfoList":[]})"},
      {"HealthDataModel", {"height", "weight", "bodyFat", "date"}, R"({"errInfoList":[]})"},
      {"HealthHistoryDataModel",
       {"userHealthList", "weight"},
       R"({"errInfoList":[],"userHealthList":[],"weight":"0"})"},
      {"HealthBasicData", {"sex", "birthday", "weight"}, R"({"errInfoList":[]})"},
      {"UserHealthInfo", {"id", "userId", "height", "weight", "bodyFat", "date", "currentDate"}, "{}"},
  };
  return shapes;
}

// Names are collected in the order fields() yields them, so comparing with shape.keys checks the
// order as well as the set.
std::vector<std::string> declaredKeys(const platform::ModelClass& cls) {
  std::vector<std::string> keys;
  for (const auto& f : cls.fields()) keys.push_back(f.name);
  return keys;
}

// Keys are matched case-sensitively, so a key spelt any other way than the servers spell it is never filled.
TEST(ReplyClasses, DeclareTheServersKeysInOrder) {
  // SCOPED_TRACE tags every failure inside the loop with the class name, so a failing row can be
  // told apart from the others.
  for (const ReplyShape& shape : replyShapes()) {
    SCOPED_TRACE(shape.name);
    const platform::ModelClass* cls = replyClass(shape.name);
    ASSERT_NE(cls, nullptr);
    // The returned class must report the name it was asked for, not some other registered class.
    EXPECT_EQ(cls->name(), shape.name);
    EXPECT_EQ(declaredKeys(*cls), shape.keys);
  }
}

// A key counts as required when the minimal reply maps but fails once that key is either removed
// or set to null. For example, HealthHistoryDataModel's minimal reply has three keys, so six maps
// must fail.
TEST(ReplyClasses, RequireExactlyTheirRequiredKeys) {
  for (const ReplyShape& shape : replyShapes()) {
    SCOPED_TRACE(shape.name);
    const platform::ModelClass* cls = replyClass(shape.name);
    ASSERT_NE(cls, nullptr);
    const Json minimal = Json::parse(shape.minimal);
    std::string why;
    // On failure, map writes its reason into why, and the assertion message prints it.
    EXPECT_NE(cls->map(minimal, &why), nullptr) << why;

    // A minimal of "{}" yields no items, so for those classes only the all-null check below
    // applies.
    for (const auto& [key, value] : minimal.items()) {
      SCOPED_TRACE("required " + key);
      // Each variant starts from a fresh copy of minimal, so exactly one key differs from a reply
      // known to map.
      Json without = minimal;
      without.erase(key);
      EXPECT_EQ(cls->map(without), nullptr);
      Json nulled = minimal;
      nulled[key] = nullptr;
      EXPECT_EQ(cls->map(nulled), nullptr);
    }
    // Every other key may be null or left out.
    Json allNull = minimal;
    // Keys already in minimal keep their values; every other declared key is set to null. For
    // IpTaobaoModel both keys are in minimal, so allNull equals minimal. Base keys absent from
    // both lists, such as successCount, are not touched.
    for (const std::string& key : shape.keys) {
      if (!minimal.contains(key)) allNull[key] = nullptr;
    }
    EXPECT_NE(cls->map(allNull, &why), nullptr) << why;
  }
}

TEST(ReplyClasses, EveryReplyClassIsRegisteredUnderItsName) {
  // These classes have no ReplyShape row, so here they are only checked for lookup and record
  // creation.
  const std::vector<std::string> others = {
      "ErrDetailInfo", "JavaBasicRespondModel", "JavaRespondModel", "JavaResponedMessageModel",   "DoNetRespondModel",
      "RespondModel",  "TokenInfoModel",        "LoginInfoModel",   "RegistrationIDAndExitModel", "UserInfoModel",
  };
  std::vector<std::string> names = others;
  for (const ReplyShape& shape : replyShapes()) names.push_back(shape.name);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const platform::ModelClass* cls = replyClass(name);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->name(), name);
    // The registry hands out the class a record reports, so a record found by name maps as that class.
    auto record = cls->make();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(&record->modelClass(), cls);
  }
}

TEST(ReplyClasses, LookupIsByExactName) {
  // Near misses must all fail: changed case, other spellings of registered names (NeabyPageModel
  // is registered, not NearbyPageModel), surrounding spaces, a bare key name and the empty string.
  for (const char* name : {"nearbyMerchantsListModel", "NEARBYMERCHANTSLISTMODEL", "NearbyPageModel",
                           "ShareIntegralModel", "IPTaobaoModel", "IpTaobaoModel ", " IpTaobaoModel",
                           "HealthBasicDataModel", "DbUserInfoModel", "JavaResponseMessageModel", "Data", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(replyClass(name), nullptr);
  }
}

TEST(ReplyClasses, RouterRepliesAreKindsOfTheEnvelope) {
  // envelope is JavaBasicRespondModel's own class, which is the base that router replies share.
  const platform::ModelClass& envelope = JavaBasicRespondModel::classInfo();
  struct Case {
    const char* name;
    bool router;
  };
  const Case cases[] = {
      {"JavaBasicRespondModel", true},
      {"LoginInfoModel", true},
      {"HealthScanModel", true},
      {"HealthCurrentDataModel", true},
      {"HealthDataModel", true},
      {"HealthHistoryDataModel", true},
      {"HealthBasicData", true},
      {"JavaRespondModel", false},
      {"JavaResponedMessageModel", false},
      {"DoNetRespondModel", false},
      {"UserHealthInfo", false},
      {"DBUserInfoModel", false},
      {"DBFriendRequestModel", false},
      {"NearbyMerchantsListModel", false},
      {"GetOrderListModel", false},
      {"PushDiscountListModel", false},
      {"ErrDetailInfo", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::ModelClass* cls = replyClass(c.name);
    ASSERT_NE(cls, nullptr);
    // isKindOf is true for the envelope class itself and for every class derived from it. The next
    // line checks that every class is a kind of itself.
    EXPECT_EQ(cls->isKindOf(envelope), c.router);
    EXPECT_TRUE(cls->isKindOf(*cls));
  }
  // isKindOf holds in one direction only: the base is not a kind of its subclass, and two sibling
  // subclasses are not kinds of each other.
  EXPECT_FALSE(envelope.isKindOf(*replyClass("HealthScanModel")));
  EXPECT_FALSE(replyClass("HealthScanModel")->isKindOf(*replyClass("HealthDataModel")));
}

// What the router transport does with a class found by name: map the whole reply, then use it as the envelope.
TEST(ReplyClasses, RecordMappedByNameServesAsTheEnvelope) {
  const platform::ModelClass* cls = replyClass("HealthHistoryDataModel");
  ASSERT_NE(cls, nullptr);
  std::string why;
  // mapText parses the text and maps it in one step. On failure it returns null and fills why.
  auto record = cls->mapText(
      R"({"errorCount":"1","errInfoList":[{"errorCode":"E","errorDes":"无数据","pkInfo":"p"}],
          "userHealthList":[],"weight":"0"})",
      &why);
  ASSERT_NE(record, nullptr) << why;
  // The cast succeeds only if the record's dynamic type derives from JavaBasicRespondModel. That
  // lets the envelope fields be read without knowing the concrete class.
  auto envelope = std::dynamic_pointer_cast<JavaBasicRespondModel>(record);
  ASSERT_NE(envelope, nullptr);
  // errorCount arrives as the string "1" and is compared as text.
  EXPECT_EQ(envelope->errorCount, "1");
  ASSERT_EQ(envelope->errInfoList.size(), 1u);
  EXPECT_EQ(envelope->errInfoList[0].errorDes, "无数据");
}

}  // namespace
