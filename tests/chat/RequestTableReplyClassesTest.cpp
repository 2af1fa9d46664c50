// Every reply class that the bundled request table names is registered once the top library's reply classes
// are, with the envelope its entry's kind needs, and a reply read for a configured request becomes that class.
#include <gtest/gtest.h>

#include <string>

#include "accounts/GetSelfInfoModel.h"
#include "chat/ChatReplyModels.h"
#include "chat/FindGetNearHotChatModel.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/JavaBasicRespondModel.h"
#include "core/network/RequestTypes.h"
#include "friends/GetFriendInfoModel.h"
#include "merchants/GetNearStoreListModel.h"
#include "merchants/PraiseInfoModel.h"
#include "platform/bundle/Bundle.h"
#include "platform/json/Json.h"
#include "platform/json/ModelRegistry.h"
#include "platform/plist/PlistValue.h"
#include "support/TestProcess.h"

namespace {

using platform::PlistValue;

// Registers the chat reply models before each test, so the table checks see them together with
// whatever else the process has registered.
class RequestTableReplyClasses : public velmo_test::ProcessTest {
 protected:
  void SetUp() override { registerChatReplyModels(); }
};

TEST_F(RequestTableReplyClasses, EveryNamedClassIsRegisteredWithTheEnvelopeOfItsKind) {
  // The request table from the main bundle: a dictionary keyed by request type, with each entry's
  // settings.
  const auto table = platform::Bundle::main().propertyListResource("RequestConfig");
  ASSERT_TRUE(table && table->isDictionary());
  ASSERT_FALSE(table->entries().empty());
  const platform::ModelClass& envelope = JavaBasicRespondModel::classInfo();
  for (const auto& [type, entry] : table->entries()) {
    SCOPED_TRACE(type);
    // value_or("") treats a missing returnClass key like an empty one, and such entries are
    // skipped.
    const std::string name = entry.stringForKey("returnClass").value_or("");
    if (name.empty()) continue;
    // Returns null for a name that is not registered, which the next assertion reports.
    const platform::ModelClass* cls = platform::ModelRegistry::shared().find(name);
    ASSERT_NE(cls, nullptr) << name << " is not registered";
    EXPECT_EQ(cls->name(), name);
    // A router reply's code and message come from its envelope fields, so its class must be one.
    const PlistValue* router = entry.find("isJavaAPI");
    // A missing isJavaAPI key, or one that is not a bool, counts as a plain (non-router) entry.
    const bool isRouter = router && router->asBool().value_or(false);
    // Checked both ways: a router entry's class must derive from the envelope class, and a plain
    // entry's class must not.
    EXPECT_EQ(cls->isKindOf(envelope), isRouter) << name;
    // The configured-request client resolves the same class for the entry.
    const auto prepared = HttpServiceWrapper::instance().prepareRequest(type, platform::Json::object());
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->replyClass, cls);
  }
}

// Parses text with the reply class and router flag of the type's table entry. A type with no entry
// records a failure and returns an empty result, so the rest of the test still runs.
ResultModel readReply(std::string_view type, std::string_view text) {
  const auto prepared = HttpServiceWrapper::instance().prepareRequest(type, platform::Json::object());
  if (!prepared) {
    ADD_FAILURE() << type << " has no entry";
    return {};
  }
  return HttpServiceWrapper::getResultWithString(text, prepared->replyClass, type, prepared->isJavaAPI);
}

TEST_F(RequestTableReplyClasses, RouterRepliesCarryTheirCodeMessageAndRecord) {
  const ResultModel rooms = readReply(kRequestTypeGetHotChatList,
                                      R"({"successCount":"1","errorCount":"0","errInfoList":[],"count":41,"pageNo":3,
                                          "dtoList":[{"groupId":"55a1f0","groupName":"咖啡馆","peopleNum":12}]})");
  // errorCount "0" gives code 0.
  EXPECT_EQ(rooms.code, 0);
  const auto page = rooms.response.as<FindGetNearHotChatModel>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->count, 41);
  EXPECT_EQ(page->pageNo, 3);
  ASSERT_EQ(page->dtoList.size(), 1u);
  // The number 12 in the reply is read into a string field as "12".
  EXPECT_EQ(page->dtoList[0].peopleNum, "12");

  const ResultModel failed = readReply(
      kRequestTypeGetUserInfo,
      R"({"successCount":"0","errorCount":"1","errInfoList":[{"errorCode":"U1","errorDes":"会话已过期","pkInfo":""}]})");
  // errorCount "1" gives code 1, and the message is taken from the errorDes of the first entry in
  // errInfoList.
  EXPECT_EQ(failed.code, 1);
  EXPECT_EQ(failed.message, "会话已过期");
  const auto profile = failed.response.as<GetSelfInfoModel>();
  ASSERT_NE(profile, nullptr);
  // The class is still built from a failed reply, but its user info stays unset.
  EXPECT_FALSE(profile->userInfo.has_value());

  // A reply without its required list gives the caller no record.
  const ResultModel broken = readReply(kRequestTypeGetFriendByPhone, R"({"errorCount":"0","errInfoList":[]})");
  EXPECT_TRUE(broken.response.empty());
  // Has no successCount or errorCount but does have its list, so a record is built; the numeric
  // phone becomes the string "13800138000".
  const ResultModel matched = readReply(kRequestTypeGetFriendByPhone,
                                        R"({"errInfoList":[],"friendInfoByPhoneDtos":[{"id":7,"phone":13800138000}]})");
  const auto contacts = matched.response.as<GetFriendInfoModel>();
  ASSERT_NE(contacts, nullptr);
  ASSERT_EQ(contacts->friendInfoByPhoneDtos.size(), 1u);
  EXPECT_EQ(contacts->friendInfoByPhoneDtos[0].phone, "13800138000");
}

TEST_F(RequestTableReplyClasses, PlainRepliesMapTheirData) {
  const ResultModel stores = readReply(kRequestTypeGetStoreList,
                                       R"({"Code":200,"Message":"成功","Data":{"Result":[
          {"sid":"1024","distance":"350.5","recommend":3,"haveGif":0,"haveDis":1,"haveCoupon":0}]}})");
  // A plain reply's Code 200 is turned into code 0, and its Message is copied into message.
  EXPECT_EQ(stores.code, 0);
  EXPECT_EQ(stores.message, "成功");
  const auto list = stores.response.as<GetNearStoreListModel>();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Result.size(), 1u);
  // The string "350.5" is read into a float field.
  EXPECT_EQ(list->Result[0].distance, 350.5f);
  EXPECT_EQ(list->Result[0].haveDis, 1);

  const ResultModel praise =
      readReply(kRequestTypePraiseBusiness, R"({"Code":200,"Message":"推荐成功","Data":{"num":13}})");
  const auto count = praise.response.as<PraiseInfoModel>();
  ASSERT_NE(count, nullptr);
  // The number 13 is read into a string field as "13".
  EXPECT_EQ(count->num, "13");

  // A store without its required numbers: the message still reaches the caller, the record does not.
  const ResultModel partial =
      readReply(kRequestTypeGetStoreList, R"({"Code":200,"Message":"成功","Data":{"Result":[{"sid":"1024"}]}})");
  EXPECT_EQ(partial.message, "成功");
  EXPECT_TRUE(partial.response.empty());
}

}  // namespace
