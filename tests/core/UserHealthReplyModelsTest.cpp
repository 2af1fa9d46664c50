// Reply records of other users, friend requests and the smart scale.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "MappingCases.h"
#include "core/network/DBUserInfoModel.h"
#include "core/network/HealthDataModels.h"
#include "platform/json/Json.h"

namespace {

using platform::Json;
using velmo_test::as;
using velmo_test::runMappingCases;

// The member pointers must follow the class's declared field order, because the helper pairs
// members[i] with fields()[i]. The array length must equal the field count, 21 here.
constexpr std::array<std::optional<std::string> DBUserInfoModel::*, 21> kUserCardFields = {
    &DBUserInfoModel::id,
    &DBUserInfoModel::userId,
    &DBUserInfoModel::phone,
    &DBUserInfoModel::logo,
    &DBUserInfoModel::nickName,
    &DBUserInfoModel::gender,
    &DBUserInfoModel::area,
    &DBUserInfoModel::introduction,
    &DBUserInfoModel::birth,
    &DBUserInfoModel::trendCover,
    &DBUserInfoModel::backImage,
    &DBUserInfoModel::createTime,
    &DBUserInfoModel::updateTime,
    &DBUserInfoModel::createBy,
    &DBUserInfoModel::updateBy,
    &DBUserInfoModel::isDeleted,
    &DBUserInfoModel::longitude,
    &DBUserInfoModel::latitude,
    &DBUserInfoModel::disUpdateTime,
    &DBUserInfoModel::distance,
    &DBUserInfoModel::remark,
};

// This array follows the same rule for the friend request: 17 members in declared field order.
constexpr std::array<std::optional<std::string> DBFriendRequestModel::*, 17> kFriendRequestFields = {
    &DBFriendRequestModel::id,
    &DBFriendRequestModel::userId,
    &DBFriendRequestModel::friendId,
    &DBFriendRequestModel::verifyContent,
    &DBFriendRequestModel::phone,
    &DBFriendRequestModel::nickName,
    &DBFriendRequestModel::logo,
    &DBFriendRequestModel::handleResult,
    &DBFriendRequestModel::friendResource,
    &DBFriendRequestModel::createTime,
    &DBFriendRequestModel::updateTime,
    &DBFriendRequestModel::gender,
    &DBFriendRequestModel::area,
    &DBFriendRequestModel::introduction,
    &DBFriendRequestModel::birth,
    &DBFriendRequestModel::trendCover,
    &DBFriendRequestModel::backImage,
};

// Fills every declared key with a text of its own name, then checks each member took its own key.
template <class T, size_t N>
void expectEveryKeyFillsItsMember(const std::array<std::optional<std::string> T::*, N>& members) {
  // The size check catches a field that is missing from the member list or extra in it. Because
  // ASSERT returns from a void helper, only this helper stops, not the calling test.
  const auto& fields = T::classInfo().fields();
  ASSERT_EQ(fields.size(), N);
  Json object = Json::object();
  // Each value carries its own key's name. If, for example, phone read the logo key, it would hold
  // "v-logo" instead of "v-phone".
  for (const auto& f : fields) object[f.name] = "v-" + f.name;
  // fromJson returns an empty optional when mapping fails.
  auto record = T::fromJson(object);
  ASSERT_TRUE(record.has_value());
  for (size_t i = 0; i < N; ++i) {
    SCOPED_TRACE(fields[i].name);
    // The pointer-to-member picks the i-th optional string out of the record, and it is compared
    // with the expected text.
    EXPECT_EQ((*record).*members[i], "v-" + fields[i].name);
  }
}

TEST(UserCardReply, EveryKeyFillsItsOwnField) {
  expectEveryKeyFillsItsMember(kUserCardFields);
  expectEveryKeyFillsItsMember(kFriendRequestFields);
}

TEST(UserCardReply, PartialItemLeavesTheRestEmpty) {
  // Only two keys are sent. Counting the filled members over all 21 shows that none of the others
  // gets a default value.
  auto card = DBUserInfoModel::fromText(R"({"userId":"u-9","nickName":"小红"})");
  ASSERT_TRUE(card.has_value());
  EXPECT_EQ(card->userId, "u-9");
  EXPECT_EQ(card->nickName, "小红");
  int filled = 0;
  for (auto member : kUserCardFields) filled += ((*card).*member).has_value() ? 1 : 0;
  EXPECT_EQ(filled, 2);

  // An empty object still maps, and all 17 members stay unset.
  auto request = DBFriendRequestModel::fromText("{}");
  ASSERT_TRUE(request.has_value());
  for (auto member : kFriendRequestFields) EXPECT_FALSE(((*request).*member).has_value());
}

// The friend store reads isDeleted as a boolean, whichever way the server writes it.
TEST(UserCardReply, DeletedMarkAndPositionAsText) {
  struct Case {
    const char* json;
    const char* isDeleted;
  };
  // Each json fragment is spliced in raw after "isDeleted":, so "\"1\"" is a JSON string, 1 is a
  // number and true is a boolean. Each becomes the text "1" or "0".
  for (const Case& c : {Case{R"("1")", "1"}, Case{"1", "1"}, Case{"true", "1"}, Case{"0", "0"}, Case{"false", "0"}}) {
    SCOPED_TRACE(c.json);
    // longitude and latitude are sent as JSON numbers. They come back as text with the same
    // digits, 116.397128 and 39.9.
    auto card = DBUserInfoModel::fromText(std::string(R"({"userId":"u-9","longitude":116.397128,"latitude":39.9,)") +
                                          R"("isDeleted":)" + c.json + "}");
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->isDeleted, c.isDeleted);
    EXPECT_EQ(card->longitude, "116.397128");
    EXPECT_EQ(card->latitude, "39.9");
  }
}

TEST(UserCardReply, StructuredValuesFailTheRecord) {
  // An object or array in a text field fails the whole record, not only that field. A top-level
  // array instead of an object also fails.
  EXPECT_FALSE(DBUserInfoModel::fromText(R"({"userId":"u-9","remark":{"name":"x"}})"));
  EXPECT_FALSE(DBFriendRequestModel::fromText(R"({"id":"1","verifyContent":["hi"]})"));
  EXPECT_FALSE(DBUserInfoModel::fromText(R"([{"userId":"u-9"}])"));
}

TEST(ScaleReply, RepliesCarryTheRouterEnvelope) {
  // Each row gives a label, a registered class name, the reply JSON and whether mapping must
  // succeed. Rows that succeed add a check written against the concrete type through as.
  runMappingCases({
      {"scan", "HealthScanModel", R"({"successCount":"1","errorCount":"0","errInfoList":[],"result":"绑定成功"})", true,
       as<HealthScanModel>([](const HealthScanModel& r) {
         // In this row the counts arrive as strings. In the next row the same counts arrive as
         // numbers, and 0 maps to the text "0".
         EXPECT_EQ(r.successCount, "1");
         EXPECT_EQ(r.errorCount, "0");
         EXPECT_EQ(r.result, "绑定成功");
       })},
      {"failed scan", "HealthScanModel",
       R"({"successCount":0,"errorCount":1,"errInfoList":[{"errorCode":"S01","errorDes":"二维码无效","pkInfo":""}]})",
       true, as<HealthScanModel>([](const HealthScanModel& r) {
         EXPECT_EQ(r.successCount, "0");
         ASSERT_EQ(r.errInfoList.size(), 1u);
         // A row without errInfoList fails, and so does a row whose error item lacks errorDes and
         // pkInfo. The error list is required, and so are its items' keys.
         EXPECT_EQ(r.errInfoList[0].errorDes, "二维码无效");
         EXPECT_FALSE(r.result.has_value());
       })},
      {"scan without errInfoList", "HealthScanModel", R"({"successCount":"1","result":"ok"})", false},
      {"scan with a broken error", "HealthScanModel", R"({"errInfoList":[{"errorCode":"S01"}],"result":"ok"})", false},
      {"current reading", "HealthCurrentDataModel",
       R"({"errInfoList":[],"height":175,"weight":"68.5","bodyFat":21.3,"result":"正常"})", true,
       as<HealthCurrentDataModel>([](const HealthCurrentDataModel& r) {
         // Numbers become their text form: 175 becomes "175" and 21.3 becomes "21.3". Strings such
         // as "68.5" are kept as they are.
         EXPECT_EQ(r.height, "175");
         EXPECT_EQ(r.weight, "68.5");
         EXPECT_EQ(r.bodyFat, "21.3");
         EXPECT_EQ(r.result, "正常");
       })},
      {"empty current reading", "HealthCurrentDataModel", R"({"errInfoList":[]})", true,
       as<HealthCurrentDataModel>([](const HealthCurrentDataModel& r) {
         // With only errInfoList present, the reply maps and every reading stays unset.
         EXPECT_FALSE(r.height.has_value());
         EXPECT_FALSE(r.weight.has_value());
         EXPECT_FALSE(r.bodyFat.has_value());
         EXPECT_FALSE(r.result.has_value());
       })},
      {"latest check", "HealthDataModel",
       R"({"errInfoList":[],"height":"175","weight":68,"bodyFat":"20","date":"2015-06-01"})", true,
       as<HealthDataModel>([](const HealthDataModel& r) {
         // Here height and bodyFat arrive as strings and weight as the number 68. A reading sent
         // as a list fails the record.
         EXPECT_EQ(r.height, "175");
         EXPECT_EQ(r.weight, "68");
         EXPECT_EQ(r.bodyFat, "20");
         EXPECT_EQ(r.date, "2015-06-01");
       })},
      {"latest check with a reading as a list", "HealthDataModel", R"({"errInfoList":[],"weight":[68]})", false},
      {"basic data", "HealthBasicData", R"({"errInfoList":[],"sex":"1","birthday":"1990-01-01","weight":"60.5"})", true,
       as<HealthBasicData>([](const HealthBasicData& r) {
         // The weight row after this one maps the number 0 to "0", and a missing weight stays
         // unset rather than defaulting.
         EXPECT_EQ(r.sex, "1");
         EXPECT_EQ(r.birthday, "1990-01-01");
         EXPECT_EQ(r.weight, "60.5");
       })},
      // No target weight: the chart then draws no target line.
      {"basic data with weight 0", "HealthBasicData", R"({"errInfoList":[],"weight":0})", true,
       as<HealthBasicData>([](const HealthBasicData& r) { EXPECT_EQ(r.weight, "0"); })},
      {"basic data without weight", "HealthBasicData", R"({"errInfoList":[],"sex":"0"})", true,
       as<HealthBasicData>([](const HealthBasicData& r) { EXPECT_FALSE(r.weight.has_value()); })},
  });
}

TEST(ScaleReply, HistoryNeedsItsListAndWeight) {
  // History needs errInfoList, userHealthList and a non-null weight. A single bad or null item, or
  // an object in place of the list, fails the whole history.
  runMappingCases({
      {"history", "HealthHistoryDataModel",
       R"({"successCount":"1","errorCount":"0","errInfoList":[],"weight":"65","userHealthList":[
           {"id":1,"userId":"u-7","height":"175","weight":68.5,"bodyFat":"21.3","date":"2015-06-01",
            "currentDate":"2015-06-01 08:00:00"},
           {"weight":"68.1"}]})",
       true, as<HealthHistoryDataModel>([](const HealthHistoryDataModel& r) {
         EXPECT_EQ(r.successCount, "1");
         EXPECT_EQ(r.weight, "65");
         ASSERT_EQ(r.userHealthList.size(), 2u);
         const UserHealthInfo& first = r.userHealthList[0];
         // The numeric id 1 becomes "1", and the numeric weight 68.5 becomes "68.5".
         EXPECT_EQ(first.id, "1");
         EXPECT_EQ(first.userId, "u-7");
         EXPECT_EQ(first.height, "175");
         EXPECT_EQ(first.weight, "68.5");
         EXPECT_EQ(first.bodyFat, "21.3");
         EXPECT_EQ(first.date, "2015-06-01");
         EXPECT_EQ(first.currentDate, "2015-06-01 08:00:00");
         // The second item carries only weight, so its other fields, such as date, stay unset.
         EXPECT_EQ(r.userHealthList[1].weight, "68.1");
         EXPECT_FALSE(r.userHealthList[1].date.has_value());
       })},
      {"empty history", "HealthHistoryDataModel", R"({"errInfoList":[],"userHealthList":[],"weight":"65"})", true,
       as<HealthHistoryDataModel>([](const HealthHistoryDataModel& r) {
         // An empty list is accepted, as long as the key is present.
         EXPECT_TRUE(r.userHealthList.empty());
         EXPECT_EQ(r.weight, "65");
       })},
      {"weight as a number", "HealthHistoryDataModel", R"({"errInfoList":[],"userHealthList":[],"weight":0})", true,
       as<HealthHistoryDataModel>([](const HealthHistoryDataModel& r) { EXPECT_EQ(r.weight, "0"); })},
      {"without userHealthList", "HealthHistoryDataModel", R"({"errInfoList":[],"weight":"65"})", false},
      {"without weight", "HealthHistoryDataModel", R"({"errInfoList":[],"userHealthList":[]})", false},
      {"null weight", "HealthHistoryDataModel", R"({"errInfoList":[],"userHealthList":[],"weight":null})", false},
      {"without errInfoList", "HealthHistoryDataModel", R"({"userHealthList":[],"weight":"65"})", false},
      {"one bad reading fails the history", "HealthHistoryDataModel",
       R"({"errInfoList":[],"weight":"65","userHealthList":[{"weight":"68"},{"date":{"y":2015}}]})", false},
      {"null reading", "HealthHistoryDataModel", R"({"errInfoList":[],"weight":"65","userHealthList":[null]})", false},
      {"readings as a dictionary", "HealthHistoryDataModel",
       R"({"errInfoList":[],"weight":"65","userHealthList":{"weight":"68"}})", false},
  });
}

// The transports map parsed replies both by copying and by moving out of them; both must give the same record.
TEST(ScaleReply, MovingAndCopyingMapTheSame) {
  // reply is const, so the first fromJson maps from it by copying. The second maps from a copy
  // that it moves out of.
  const Json reply = Json::parse(R"({"successCount":"1","errorCount":"0",
      "errInfoList":[{"errorCode":"W1","errorDes":"partial","pkInfo":"k"}],
      "weight":"65","userHealthList":[{"id":"1","weight":"68.5"},{"id":"2","date":"2015-06-02"}]})");
  auto copied = HealthHistoryDataModel::fromJson(reply);
  Json consumed = reply;
  // consumed is not read after the move, so only the returned record matters.
  auto moved = HealthHistoryDataModel::fromJson(std::move(consumed));
  ASSERT_TRUE(copied.has_value());
  ASSERT_TRUE(moved.has_value());
  // The same expectations run over both records, so any difference between the copy path and the
  // move path shows as a failure.
  for (const HealthHistoryDataModel* r : {&*copied, &*moved}) {
    EXPECT_EQ(r->successCount, "1");
    ASSERT_EQ(r->errInfoList.size(), 1u);
    EXPECT_EQ(r->errInfoList[0].errorDes, "partial");
    EXPECT_EQ(r->weight, "65");
    ASSERT_EQ(r->userHealthList.size(), 2u);
    EXPECT_EQ(r->userHealthList[0].weight, "68.5");
    EXPECT_EQ(r->userHealthList[1].date, "2015-06-02");
  }
}

}  // namespace
