// The reply records of a hot-chat room's chat log, which the merchant screen reads as well as the chat screens.
#include <gtest/gtest.h>

#include "core/MappingCases.h"
#include "core/chat/DBChatLogModel.h"
#include "core/chat/GetChatLogModel.h"
#include "core/network/CoreReplyModels.h"
#include "core/network/JavaBasicRespondModel.h"
#include "support/ReplyShapes.h"

namespace {

using velmo_test::as;

// registerCoreReplyModels runs first so that the reply classes can be found by their names.
TEST(ChatLogReplyClasses, DeclareTheServersKeys) {
  registerCoreReplyModels();
  velmo_test::expectReplyShapes({
      {"GetChatLogModel", {"chatLogList"}, R"({"errInfoList":[]})"},
      {"DBChatLogModel", {"msgId", "from", "data", "timestamp"}, "{}"},
  });
  // GetChatLogModel must be a kind of the JavaBasicRespondModel envelope class, while
  // DBChatLogModel, the type of the entries in its list, must not be.
  const platform::ModelClass& envelope = JavaBasicRespondModel::classInfo();
  EXPECT_TRUE(velmo_test::replyClass("GetChatLogModel")->isKindOf(envelope));
  EXPECT_FALSE(velmo_test::replyClass("DBChatLogModel")->isKindOf(envelope));
}

// Numbers from the server, such as the timestamp and the msgId 2, are kept as their decimal text.
// A missing data member stays unset and a null chatLogList gives an empty list. A data member sent
// as a JSON object instead of a string is expected to make the whole reply fail to map.
TEST(ChatLogReply, KeepsEachEnvelopeAsText) {
  velmo_test::runMappingCases({
      {"log", "GetChatLogModel",
       R"({"errInfoList":[],"chatLogList":[
           {"msgId":"m-1","from":"u-7","timestamp":1433131200000,
            "data":"<message><id>m-1</id><from>u-7</from><to>55a1f0</to><type>text/plain</type><body>你好</body></message>"},
           {"msgId":2}]})",
       true, as<GetChatLogModel>([](const GetChatLogModel& r) {
         // ASSERT stops this check before the two entries below are indexed on a shorter list.
         ASSERT_EQ(r.chatLogList.size(), 2u);
         const DBChatLogModel& m = r.chatLogList[0];
         EXPECT_EQ(m.msgId, "m-1");
         EXPECT_EQ(m.from, "u-7");
         EXPECT_EQ(m.timestamp, "1433131200000");
         EXPECT_EQ(m.data,
                   "<message><id>m-1</id><from>u-7</from><to>55a1f0</to><type>text/plain</type><body>你好</body>"
                   "</message>");
         EXPECT_EQ(r.chatLogList[1].msgId, "2");
         EXPECT_FALSE(r.chatLogList[1].data.has_value());
       })},
      {"log without its list", "GetChatLogModel", R"({"errInfoList":[],"chatLogList":null})", true,
       as<GetChatLogModel>([](const GetChatLogModel& r) { EXPECT_TRUE(r.chatLogList.empty()); })},
      {"an envelope parsed by the server", "GetChatLogModel",
       R"({"errInfoList":[],"chatLogList":[{"data":{"message":{"id":"m-1"}}}]})", false},
  });
}

}  // namespace
