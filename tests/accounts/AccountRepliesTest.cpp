// Reply records of the own-profile and profile-update requests.
#include <gtest/gtest.h>


#include "accounts/AccountReplyModels.h"
#include "accounts/GetSelfInfoModel.h"
#include "accounts/UpdateUserInfoModel.h"
#include "core/MappingCases.h"
#include "core/network/JavaBasicRespondModel.h"
#include "platform/json/Json.h"
#include "support/ReplyShapes.h"

namespace {

using platform::Json;
using velmo_test::as;

TEST(AccountReplyClasses, DeclareTheServersKeysAndAreRouterReplies) {
  // Each row gives a reply class, the server keys it declares and a small sample body. The three
  // envelope replies carry an empty errInfoList; SelfInfo, the nested profile, takes an empty
  // object.
  velmo_test::expectReplyShapes(registerAccountReplyModels, {
      {"GetSelfInfoModel", {"userInfo", "bizInfo"}, R"({"errInfoList":[]})"},
      {"SelfInfo",
       {"id", "phone", "userId", "logo", "nickName", "gender", "area", "introduction", "birth", "trendCover",
        "backImage", "integral", "money"},
       "{}"},
      {"UpdateUserInfoModel", {"logoUrl"}, R"({"errInfoList":[]})"},
      {"VerifyCodeModel", {"code", "msg"}, R"({"errInfoList":[]})"},
  });
  // The three request replies are JavaBasicRespondModel kinds, and the profile record inside one
  // is not.
  const platform::ModelClass& envelope = JavaBasicRespondModel::classInfo();
  EXPECT_TRUE(velmo_test::replyClass("GetSelfInfoModel")->isKindOf(envelope));
  EXPECT_TRUE(velmo_test::replyClass("UpdateUserInfoModel")->isKindOf(envelope));
  EXPECT_TRUE(velmo_test::replyClass("VerifyCodeModel")->isKindOf(envelope));
  EXPECT_FALSE(velmo_test::replyClass("SelfInfo")->isKindOf(envelope));
}

TEST(OwnProfileReply, TakesTheWholeProfileAsText) {
  // Each case gives a name, the class, a body, whether mapping should succeed and, for successes,
  // checks on the result.
  velmo_test::runMappingCases(registerAccountReplyModels, {
      {"profile", "GetSelfInfoModel",
       R"({"successCount":"1","errorCount":"0","errInfoList":[],"bizInfo":[{"k":"v"}],"userInfo":{
           "id":88,"phone":13800138000,"userId":"u-7","logo":"http://img.example/u7.png","nickName":"小明",
           "gender":1,"area":"北京 朝阳","introduction":"你好","birth":"1990-01-01 00:00:00",
           "trendCover":"http://img.example/c.png","backImage":"http://img.example/b.png","integral":1255,
           "money":3.5}})",
       true, as<GetSelfInfoModel>([](const GetSelfInfoModel& r) {
         EXPECT_EQ(r.successCount, "1");
         ASSERT_TRUE(r.userInfo.has_value());
         const SelfInfo& u = *r.userInfo;
         // Numbers in the body come out as text: 88 becomes "88" and 3.5 becomes "3.5", like the
         // phone, gender and integral.
         EXPECT_EQ(u.id, "88");
         EXPECT_EQ(u.phone, "13800138000");
         EXPECT_EQ(u.userId, "u-7");
         EXPECT_EQ(u.logo, "http://img.example/u7.png");
         EXPECT_EQ(u.nickName, "小明");
         EXPECT_EQ(u.gender, "1");
         EXPECT_EQ(u.area, "北京 朝阳");
         EXPECT_EQ(u.introduction, "你好");
         EXPECT_EQ(u.birth, "1990-01-01 00:00:00");
         EXPECT_EQ(u.trendCover, "http://img.example/c.png");
         EXPECT_EQ(u.backImage, "http://img.example/b.png");
         EXPECT_EQ(u.integral, "1255");
         EXPECT_EQ(u.money, "3.5");
         ASSERT_TRUE(r.bizInfo.has_value());
         // bizInfo is kept as the JSON list it came as.
         EXPECT_EQ(*r.bizInfo, Json::parse(R"([{"k":"v"}])"));
       })},
      {"failed request without a profile", "GetSelfInfoModel",
       R"({"errorCount":"1","errInfoList":[{"errorCode":"U1","errorDes":"会话已过期","pkInfo":""}]})", true,
       as<GetSelfInfoModel>([](const GetSelfInfoModel& r) {
         // A failed request without userInfo or bizInfo still maps; both stay empty optionals.
         EXPECT_EQ(r.errorCount, "1");
         EXPECT_FALSE(r.userInfo.has_value());
         EXPECT_FALSE(r.bizInfo.has_value());
       })},
      {"empty profile", "GetSelfInfoModel", R"({"errInfoList":[],"userInfo":{}})", true,
       as<GetSelfInfoModel>([](const GetSelfInfoModel& r) {
         // An empty object still gives a profile, with every field absent.
         ASSERT_TRUE(r.userInfo.has_value());
         EXPECT_FALSE(r.userInfo->nickName.has_value());
       })},
      {"profile as text", "GetSelfInfoModel", R"({"errInfoList":[],"userInfo":"u-7"})", false},
      {"profile with a nickname object", "GetSelfInfoModel",
       R"({"errInfoList":[],"userInfo":{"nickName":{"zh":"小明"}}})", false},
      {"bizInfo as a dictionary", "GetSelfInfoModel", R"({"errInfoList":[],"bizInfo":{"k":"v"}})", false},
      {"profile without the envelope's list", "GetSelfInfoModel", R"({"userInfo":{"id":"88"}})", false},
  });
}

TEST(ProfileUpdateReply, CarriesTheAvatarAddressOnlyAfterAnUpload) {
  velmo_test::runMappingCases(registerAccountReplyModels, {
      {"avatar upload", "UpdateUserInfoModel",
       R"({"successCount":1,"errorCount":0,"errInfoList":[],"logoUrl":"http://img.example/u7-2.png"})", true,
       as<UpdateUserInfoModel>([](const UpdateUserInfoModel& r) {
         // Numeric counts 1 and 0 map to the texts "1" and "0".
         EXPECT_EQ(r.successCount, "1");
         EXPECT_EQ(r.errorCount, "0");
         EXPECT_EQ(r.logoUrl, "http://img.example/u7-2.png");
       })},
      {"other update", "UpdateUserInfoModel", R"({"errInfoList":[],"logoUrl":null})", true,
       as<UpdateUserInfoModel>([](const UpdateUserInfoModel& r) { EXPECT_FALSE(r.logoUrl.has_value()); })},
      {"address as a list", "UpdateUserInfoModel", R"({"errInfoList":[],"logoUrl":["http://img.example/a.png"]})",
       false},
  });
}

}  // namespace
