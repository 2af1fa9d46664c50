// The result record, the reply envelopes, the login reply and the profile it carries.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "MappingCases.h"
#include "core/network/DoNetRespondModel.h"
#include "core/network/JavaBasicRespondModel.h"
#include "core/network/ResultModel.h"
#include "core/network/SessionReplyModels.h"
#include "core/session/UserInfoModel.h"
#include "platform/json/Json.h"
#include "platform/text/NumberText.h"

namespace {

using platform::Json;
using velmo_test::as;
using velmo_test::MappingCase;
using velmo_test::runMappingCases;

// The transports take a router reply's code from the integer value of its errorCount.
int32_t routerCode(const JavaBasicRespondModel& reply) {
  // A missing errorCount gives the empty text, which reads as 0, so such a reply yields the
  // success code; "2" gives 2.
  return platform::number_text::intValue(reply.errorCount.value_or(""));
}

// A default result is code 0 with every text empty and a response holding neither a model nor a
// value.
TEST(ResultModel, NewResultIsSuccessWithNothingElse) {
  const ResultModel result;
  EXPECT_EQ(result.code, 0);
  EXPECT_TRUE(result.message.empty());
  EXPECT_TRUE(result.response.empty());
  EXPECT_FALSE(result.response.isModel());
  EXPECT_FALSE(result.response.value().has_value());
  EXPECT_TRUE(result.msg.empty());
  EXPECT_TRUE(result.requestType.empty());
}

// errInfoList is required as a list, and each of its items needs errorCode, errorDes and pkInfo,
// none of them null. Both counts are optional.
TEST(RouterEnvelope, MapsOnlyWithACompleteErrorList) {
  runMappingCases({
      {"success reply", "JavaBasicRespondModel", R"({"successCount":"1","errorCount":"0","errInfoList":[]})", true,
       as<JavaBasicRespondModel>([](const JavaBasicRespondModel& r) {
         EXPECT_EQ(r.successCount, "1");
         EXPECT_EQ(r.errorCount, "0");
         EXPECT_TRUE(r.errInfoList.empty());
         // errorCount "0" reads as code 0.
         EXPECT_EQ(routerCode(r), 0);
       })},
      {"errorCount as a JSON number", "JavaBasicRespondModel",
       R"({"successCount":0,"errorCount":2,"errInfoList":[
           {"errorCode":"E101","errorDes":"验证码错误","pkInfo":"phone"},
           {"errorCode":7,"errorDes":"second","pkInfo":""}]})",
       true, as<JavaBasicRespondModel>([](const JavaBasicRespondModel& r) {
         EXPECT_EQ(r.successCount, "0");
         EXPECT_EQ(r.errorCount, "2");
         // The JSON number 2 is stored as "2", which reads back as code 2.
         EXPECT_EQ(routerCode(r), 2);
         ASSERT_EQ(r.errInfoList.size(), 2u);
         EXPECT_EQ(r.errInfoList[0].errorCode, "E101");
         EXPECT_EQ(r.errInfoList[0].errorDes, "验证码错误");
         EXPECT_EQ(r.errInfoList[0].pkInfo, "phone");
         // errorCode 7 becomes "7". An empty pkInfo counts as present, unlike a missing one, which
         // refuses the reply.
         EXPECT_EQ(r.errInfoList[1].errorCode, "7");
         EXPECT_EQ(r.errInfoList[1].pkInfo, "");
       })},
      {"counts missing", "JavaBasicRespondModel", R"({"errInfoList":[]})", true,
       as<JavaBasicRespondModel>([](const JavaBasicRespondModel& r) {
         EXPECT_FALSE(r.successCount.has_value());
         EXPECT_FALSE(r.errorCount.has_value());
         // Without counts, both fields stay empty and the derived code is 0.
         EXPECT_EQ(routerCode(r), 0);
       })},
      {"errInfoList missing", "JavaBasicRespondModel", R"({"successCount":"1","errorCount":"0"})", false},
      {"errInfoList null", "JavaBasicRespondModel", R"({"errorCount":"1","errInfoList":null})", false},
      {"null item in errInfoList", "JavaBasicRespondModel",
       R"({"errorCount":"1","errInfoList":[{"errorCode":"1","errorDes":"d","pkInfo":"p"},null]})", false},
      {"item without pkInfo", "JavaBasicRespondModel",
       R"({"errorCount":"1","errInfoList":[{"errorCode":"1","errorDes":"d"}]})", false},
      {"item with null errorDes", "JavaBasicRespondModel",
       R"({"errorCount":"1","errInfoList":[{"errorCode":"1","errorDes":null,"pkInfo":"p"}]})", false},
      {"errInfoList as an object", "JavaBasicRespondModel",
       R"({"errInfoList":{"errorCode":"1","errorDes":"d","pkInfo":"p"}})", false},
      {"key of another case", "JavaBasicRespondModel", R"({"ErrInfoList":[]})", false},
  });
}

// The two envelopes that repeat the router fields instead of deriving from JavaBasicRespondModel.
TEST(RouterEnvelope, TypedEnvelopesRequireTheirPayload) {
  // The subscription envelope requires both errInfoList and sellerInfoList. The discount envelope
  // requires errInfoList and a list under lower-case "data", so "Data" refuses it.
  runMappingCases({
      {"subscription envelope", "JavaRespondModel",
       R"({"successCount":"1","errorCount":"0","errInfoList":[],"exception":null,
           "sellerInfoList":[{"id":3,"name":"美食","isRss":1,"pessColor":"#fff"}]})",
       true, as<JavaRespondModel>([](const JavaRespondModel& r) {
         // A null exception maps as absent.
         EXPECT_FALSE(r.exception.has_value());
         ASSERT_EQ(r.sellerInfoList.size(), 1u);
         EXPECT_EQ(r.sellerInfoList[0].id, "3");
         EXPECT_EQ(r.sellerInfoList[0].isRss, "1");
         EXPECT_EQ(r.sellerInfoList[0].pessColor, "#fff");
         // Sellers here use the same mapping as GetOrderListModel: the number 1 becomes "1" and
         // the missing url stays empty.
         EXPECT_FALSE(r.sellerInfoList[0].url.has_value());
       })},
      {"subscription envelope without sellers", "JavaRespondModel", R"({"errInfoList":[]})", false},
      {"subscription envelope without errInfoList", "JavaRespondModel", R"({"sellerInfoList":[]})", false},
      {"discount envelope", "JavaResponedMessageModel",
       R"({"errInfoList":[],"data":[{"idstr":"9001","title":"t","timestamp":1400000000}]})", true,
       as<JavaResponedMessageModel>([](const JavaResponedMessageModel& r) {
         ASSERT_EQ(r.data.size(), 1u);
         EXPECT_EQ(r.data[0].idstr, "9001");
         // The numeric timestamp becomes its decimal text.
         EXPECT_EQ(r.data[0].timestamp, "1400000000");
       })},
      {"discount envelope with Data", "JavaResponedMessageModel", R"({"errInfoList":[],"Data":[]})", false},
  });
}

// A missing or null dbUserInfo leaves the profile empty, and "{}" gives a present profile with
// every field empty. A profile that is text, or that has a field that cannot map, refuses the
// whole login, as does a login without errInfoList.
TEST(LoginReply, ProfileIsOptionalButMustMapWhenPresent) {
  runMappingCases({
      {"no dbUserInfo", "LoginInfoModel", R"({"errorCount":"0","errInfoList":[],"token":"tk","userId":42})", true,
       as<LoginInfoModel>([](const LoginInfoModel& r) {
         EXPECT_EQ(r.token, "tk");
         // userId 42 becomes "42".
         EXPECT_EQ(r.userId, "42");
         EXPECT_FALSE(r.dbUserInfo.has_value());
       })},
      {"null dbUserInfo", "LoginInfoModel", R"({"errInfoList":[],"dbUserInfo":null})", true,
       as<LoginInfoModel>([](const LoginInfoModel& r) { EXPECT_FALSE(r.dbUserInfo.has_value()); })},
      {"empty dbUserInfo", "LoginInfoModel", R"({"errInfoList":[],"dbUserInfo":{}})", true,
       as<LoginInfoModel>([](const LoginInfoModel& r) {
         ASSERT_TRUE(r.dbUserInfo.has_value());
         // An empty object still produces a profile, so has_value alone does not mean any field is
         // filled.
         EXPECT_FALSE(r.dbUserInfo->userId.has_value());
       })},
      {"dbUserInfo as text", "LoginInfoModel", R"({"errInfoList":[],"dbUserInfo":"{}"})", false},
      {"dbUserInfo with an unmappable field", "LoginInfoModel",
       R"({"errInfoList":[],"dbUserInfo":{"userId":"1","nickName":["a"]}})", false},
      {"failed login without errInfoList", "LoginInfoModel", R"({"errorCount":"1","token":"tk"})", false},
  });
}

// Code is numeric and Message and RequestId are texts. Data holds any JSON value as sent, except
// that null leaves it empty. Keys are matched case-sensitively, and a mistyped Message or Code
// refuses the reply.
TEST(ConfiguredReply, DataKeepsAnyJsonValueUnchanged) {
  runMappingCases({
      {"text payload", "DoNetRespondModel", R"({"Code":200,"Message":"操作成功","RequestId":"r-1","Data":"ok"})", true,
       as<DoNetRespondModel>([](const DoNetRespondModel& r) {
         // Code is numeric, so 200 compares as 200.0 rather than as text.
         EXPECT_EQ(r.Code, 200.0);
         EXPECT_EQ(r.Message, "操作成功");
         EXPECT_EQ(r.RequestId, "r-1");
         ASSERT_TRUE(r.Data.has_value());
         EXPECT_EQ(*r.Data, Json("ok"));
       })},
      {"object payload", "DoNetRespondModel", R"({"Code":200,"Data":{"b":[1,2.5,null],"a":{"c":true}}})", true,
       as<DoNetRespondModel>([](const DoNetRespondModel& r) {
         ASSERT_TRUE(r.Data.has_value());
         // Key order is the reply's own, which later signing and re-sending rely on.
         EXPECT_EQ(r.Data->dump(), R"({"b":[1,2.5,null],"a":{"c":true}})");
       })},
      {"number payload", "DoNetRespondModel", R"({"Code":500,"Message":"busy","Data":0})", true,
       as<DoNetRespondModel>([](const DoNetRespondModel& r) {
         EXPECT_EQ(r.Code, 500.0);
         ASSERT_TRUE(r.Data.has_value());
         // A zero payload is present and holds 0; only a JSON null leaves Data empty.
         EXPECT_EQ(*r.Data, Json(0));
       })},
      {"null payload", "DoNetRespondModel", R"({"Code":200,"Data":null})", true,
       as<DoNetRespondModel>([](const DoNetRespondModel& r) { EXPECT_FALSE(r.Data.has_value()); })},
      {"lower-case keys are other keys", "DoNetRespondModel", R"({"code":200,"message":"m","data":"x"})", true,
       as<DoNetRespondModel>([](const DoNetRespondModel& r) {
         // The lower-case keys fill nothing, yet the reply still maps with all fields empty.
         EXPECT_FALSE(r.Code.has_value());
         EXPECT_FALSE(r.Message.has_value());
         EXPECT_FALSE(r.Data.has_value());
       })},
      {"Message as an object", "DoNetRespondModel", R"({"Code":200,"Message":{}})", false},
      {"Code as a list", "DoNetRespondModel", R"({"Code":[200]})", false},
  });
}

// body keeps the whole object under "body" as JSON, without reading status or list. code and data
// stay empty because they are only read at the top level.
TEST(AppServerWrapper, BodyHoldsTheWholeReply) {
  runMappingCases({
      {"wrapped reply", "RespondModel", R"({"body":{"status":{"code":0,"message":""},"list":[1]}})", true,
       as<RespondModel>([](const RespondModel& r) {
         ASSERT_TRUE(r.body.has_value());
         EXPECT_EQ((*r.body)["list"], Json::array({1}));
         EXPECT_FALSE(r.code.has_value());
         EXPECT_FALSE(r.data.has_value());
       })},
      {"empty wrapper", "RespondModel", "{}", true,
       as<RespondModel>([](const RespondModel& r) { EXPECT_FALSE(r.body.has_value()); })},
  });
}

// Every field of the profile, in its archive order.
constexpr std::array<std::optional<std::string> UserInfoModel::*, 23> kProfileFields = {
    &UserInfoModel::id,         &UserInfoModel::phone,         &UserInfoModel::userId,     &UserInfoModel::logo,
    &UserInfoModel::nickName,   &UserInfoModel::gender,        &UserInfoModel::area,       &UserInfoModel::introduction,
    &UserInfoModel::birth,      &UserInfoModel::trendCover,    &UserInfoModel::backImage,  &UserInfoModel::updateBy,
    &UserInfoModel::createTime, &UserInfoModel::disUpdateTime, &UserInfoModel::updateTime, &UserInfoModel::remark,
    &UserInfoModel::isDeleted,  &UserInfoModel::createBy,      &UserInfoModel::source,     &UserInfoModel::longitude,
    &UserInfoModel::latitude,   &UserInfoModel::integral,      &UserInfoModel::money,
};

// Only the two known keys in the reply fill fields; the unknown key is ignored, so exactly 2 of
// the 23 fields have values.
TEST(UserProfileMapping, PartialProfileLeavesEveryOtherFieldEmpty) {
  auto login = LoginInfoModel::fromText(
      R"({"errInfoList":[],"dbUserInfo":{"userId":"u-7","nickName":"小明","unknownKey":"ignored"}})");
  ASSERT_TRUE(login.has_value());
  ASSERT_TRUE(login->dbUserInfo.has_value());
  const UserInfoModel& profile = *login->dbUserInfo;
  EXPECT_EQ(profile.userId, "u-7");
  EXPECT_EQ(profile.nickName, "小明");
  int filled = 0;
  // Each member pointer is applied to the profile to count the fields that hold a value.
  for (auto member : kProfileFields) filled += (profile.*member).has_value() ? 1 : 0;
  EXPECT_EQ(filled, 2);
}

TEST(UserProfileMapping, EveryFieldTakesItsOwnKeyAndNumbersBecomeText) {
  // The next loop pairs kProfileFields[i] with fields()[i], so the array must list exactly the
  // class's fields, and in the same order.
  ASSERT_EQ(UserInfoModel::classInfo().fields().size(), kProfileFields.size());
  Json object = Json::object();
  // Each field's key gets its own value "v-" plus the key, so a field read from the wrong key
  // shows up as a mismatch.
  for (const auto& f : UserInfoModel::classInfo().fields()) object[f.name] = "v-" + f.name;
  // Four keys are then overwritten with numbers and a boolean to check conversion to text.
  object["integral"] = 1250;
  object["money"] = 12.5;
  object["longitude"] = 116.397128;
  object["isDeleted"] = false;
  auto profile = UserInfoModel::fromJson(object);
  ASSERT_TRUE(profile.has_value());
  for (size_t i = 0; i < kProfileFields.size(); ++i) {
    const std::string& key = UserInfoModel::classInfo().fields()[i].name;
    SCOPED_TRACE(key);
    const auto& value = (*profile).*kProfileFields[i];
    ASSERT_TRUE(value.has_value());
    // Keys overwritten with non-text values are checked separately below.
    if (object[key].is_string()) {
      EXPECT_EQ(*value, "v-" + key);
    }
  }
  EXPECT_EQ(profile->integral, "1250");
  // 12.5 becomes "12.5", 116.397128 keeps its digits and false becomes "0".
  EXPECT_EQ(profile->money, "12.5");
  EXPECT_EQ(profile->longitude, "116.397128");
  EXPECT_EQ(profile->isDeleted, "0");
}

// Copies of both the profile and the login, with its optional nested profile, keep their own
// values when the originals change.
TEST(UserProfileMapping, CopiesAreIndependent) {
  auto login = LoginInfoModel::fromText(
      R"({"errInfoList":[],"token":"t1","dbUserInfo":{"userId":"u-7","nickName":"before","integral":10}})");
  ASSERT_TRUE(login.has_value());
  const LoginInfoModel loginCopy = *login;
  UserInfoModel original = *login->dbUserInfo;
  const UserInfoModel copy = original;

  original.nickName = "after";
  // Resetting a field on the original does not empty it in the copy, which keeps "10".
  original.integral.reset();
  original.phone = "13800000000";
  login->dbUserInfo->nickName = "changed";
  login->token = "t2";

  EXPECT_EQ(copy.nickName, "before");
  EXPECT_EQ(copy.integral, "10");
  EXPECT_FALSE(copy.phone.has_value());
  EXPECT_EQ(loginCopy.token, "t1");
  // Changing the nested profile through the original login leaves the copied login's profile as it
  // was.
  EXPECT_EQ(loginCopy.dbUserInfo->nickName, "before");
}

}  // namespace
