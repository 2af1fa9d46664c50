// Reply records of the chat requests: active members, uploads and the nearby rooms.
#include <gtest/gtest.h>


#include "chat/ChatReplyModels.h"
#include "chat/DBActiveMemberListModel.h"
#include "chat/FindGetHotChatTypeModel.h"
#include "chat/FindGetNearHotChatModel.h"
#include "chat/UploadChatFileModel.h"
#include "core/MappingCases.h"
#include "core/network/JavaBasicRespondModel.h"
#include "support/ReplyShapes.h"

namespace {

using velmo_test::as;

// Each entry names a reply class, the keys it is expected to declare, and a JSON body to run
// through it. The item classes are given an empty object, while the outer replies are given their
// required lists and counts next to an errInfoList.
TEST(ChatReplyClasses, DeclareTheServersKeysAndRequireTheirListsAndCounts) {
  velmo_test::expectReplyShapes(registerChatReplyModels, {
      {"DBActiveMemberListModel", {"memberList"}, R"({"errInfoList":[],"memberList":[]})"},
      {"DBActiveMemberModel",
       {"id", "userId", "groupId", "isAdmin", "isBlackList", "isOwners", "stopSayTime", "distance", "dis", "nickName",
        "logo", "inShop"},
       "{}"},
      {"UploadChatFileModel", {"url"}, R"({"errInfoList":[]})"},
      {"FindGetHotChatTypeModel", {"list"}, R"({"errInfoList":[],"list":[]})"},
      {"FindHotChatType", {"id", "name"}, "{}"},
      {"FindGetNearHotChatModel",
       {"count", "pageNo", "dtoList"},
       R"({"errInfoList":[],"count":0,"pageNo":1,"dtoList":[]})"},
      {"FindHotChatModel",
       {"id", "groupId", "groupName", "groupLogo", "rmacList", "lon", "lat", "phone", "bussinessId", "peopleNum",
        "distance", "haveCoupon", "chatType", "chatTypeName"},
       "{}"},
  });
  // Only the four outer replies are checked to be kinds of the basic response model, which carries
  // the errInfoList. The member, category and room items are checked not to be, so they map from a
  // bare object.
  const platform::ModelClass& envelope = JavaBasicRespondModel::classInfo();
  for (const char* reply :
       {"DBActiveMemberListModel", "UploadChatFileModel", "FindGetHotChatTypeModel", "FindGetNearHotChatModel"}) {
    // The trace tags any failure in this loop with the name of the class that failed.
    SCOPED_TRACE(reply);
    EXPECT_TRUE(velmo_test::replyClass(reply)->isKindOf(envelope));
  }
  for (const char* item : {"DBActiveMemberModel", "FindHotChatType", "FindHotChatModel"}) {
    SCOPED_TRACE(item);
    EXPECT_FALSE(velmo_test::replyClass(item)->isKindOf(envelope));
  }
}

// Numbers and booleans in a member come out as text: id 1 becomes "1", isBlackList 0 becomes "0",
// isOwners true becomes "1", distance 350.5 becomes "350.5". A member whose memberList is given as
// a dictionary, or whose flag is a list, makes the whole reply fail to map.
TEST(ActiveMembersReply, FlagsStayTextForTheRowToRead) {
  velmo_test::runMappingCases(registerChatReplyModels, {
      {"members", "DBActiveMemberListModel",
       R"({"errInfoList":[],"memberList":[
           {"id":1,"userId":"1001","groupId":"55a1f0","isAdmin":"1","isBlackList":0,"isOwners":true,
            "stopSayTime":"2015-06-01 12:00:00","distance":350.5,"dis":"350m","nickName":"小红",
            "logo":"http://img.example/1001.png","inShop":1},
           {"userId":"1002"}]})",
       true, as<DBActiveMemberListModel>([](const DBActiveMemberListModel& r) {
         // The size is asserted first, so a short list stops the case before it indexes the second
         // member.
         ASSERT_EQ(r.memberList.size(), 2u);
         const DBActiveMemberModel& m = r.memberList[0];
         EXPECT_EQ(m.id, "1");
         EXPECT_EQ(m.userId, "1001");
         EXPECT_EQ(m.groupId, "55a1f0");
         EXPECT_EQ(m.isAdmin, "1");
         EXPECT_EQ(m.isBlackList, "0");
         EXPECT_EQ(m.isOwners, "1");
         EXPECT_EQ(m.stopSayTime, "2015-06-01 12:00:00");
         EXPECT_EQ(m.distance, "350.5");
         EXPECT_EQ(m.dis, "350m");
         EXPECT_EQ(m.nickName, "小红");
         EXPECT_EQ(m.logo, "http://img.example/1001.png");
         EXPECT_EQ(m.inShop, "1");
         // The second member gives only userId: flags it leaves out stay unset, not empty text.
         EXPECT_FALSE(r.memberList[1].isOwners.has_value());
         EXPECT_FALSE(r.memberList[1].inShop.has_value());
       })},
      {"members as a dictionary", "DBActiveMemberListModel", R"({"errInfoList":[],"memberList":{"userId":"1"}})",
       false},
      {"a member with a list for a flag", "DBActiveMemberListModel",
       R"({"errInfoList":[],"memberList":[{"isAdmin":[1]}]})", false},
      {"upload", "UploadChatFileModel", R"({"errInfoList":[],"url":"http://files.example/chat/a.amr"})", true,
       as<UploadChatFileModel>(
           [](const UploadChatFileModel& r) { EXPECT_EQ(r.url, "http://files.example/chat/a.amr"); })},
      {"failed upload", "UploadChatFileModel",
       R"({"errorCount":"1","errInfoList":[{"errorCode":"F1","errorDes":"文件过大","pkInfo":""}]})", true,
       as<UploadChatFileModel>([](const UploadChatFileModel& r) {
         // A reply that reports an error still maps. Its url stays unset and the server's error
         // description is kept in errInfoList.
         EXPECT_FALSE(r.url.has_value());
         EXPECT_EQ(r.errInfoList[0].errorDes, "文件过大");
       })},
  });
}

// Category ids come out as text whether the server sends 3 or "5". Leaving the list out makes the
// category reply fail to map.
TEST(NearbyRoomsReply, CategoriesAndPagesOfRooms) {
  velmo_test::runMappingCases(registerChatReplyModels, {
      {"categories", "FindGetHotChatTypeModel",
       R"({"errInfoList":[],"list":[{"id":3,"name":"美食"},{"id":"5","name":"咖啡"}]})", true,
       as<FindGetHotChatTypeModel>([](const FindGetHotChatTypeModel& r) {
         ASSERT_EQ(r.list.size(), 2u);
         EXPECT_EQ(r.list[0].id, "3");
         EXPECT_EQ(r.list[0].name, "美食");
         EXPECT_EQ(r.list[1].id, "5");
       })},
      {"categories missing", "FindGetHotChatTypeModel", R"({"errInfoList":[]})", false},
      {"rooms", "FindGetNearHotChatModel",
       R"({"errInfoList":[],"count":"41","pageNo":2,"dtoList":[
           {"id":9,"groupId":"55a1f0","groupName":"咖啡馆","groupLogo":"http://img.example/g.png",
            "rmacList":"a0b1c2d3e4f5","lon":116.4,"lat":39.9,"phone":"010-6512","bussinessId":1024,"peopleNum":12,
            "distance":"350m","haveCoupon":1,"chatType":5,"chatTypeName":"咖啡"}]})",
       true, as<FindGetNearHotChatModel>([](const FindGetNearHotChatModel& r) {
         // count is an integer field: the text "41" is read as 41, but "many" fails the mapping. A
         // reply without pageNo fails too.
         EXPECT_EQ(r.count, 41);
         EXPECT_EQ(r.pageNo, 2);
         ASSERT_EQ(r.dtoList.size(), 1u);
         const FindHotChatModel& room = r.dtoList[0];
         EXPECT_EQ(room.id, "9");
         EXPECT_EQ(room.groupId, "55a1f0");
         EXPECT_EQ(room.groupName, "咖啡馆");
         EXPECT_EQ(room.groupLogo, "http://img.example/g.png");
         EXPECT_EQ(room.rmacList, "a0b1c2d3e4f5");
         // The room's numbers become text as sent: lon 116.4 becomes "116.4" and bussinessId 1024
         // becomes "1024".
         EXPECT_EQ(room.lon, "116.4");
         EXPECT_EQ(room.lat, "39.9");
         EXPECT_EQ(room.phone, "010-6512");
         EXPECT_EQ(room.bussinessId, "1024");
         EXPECT_EQ(room.peopleNum, "12");
         EXPECT_EQ(room.distance, "350m");
         EXPECT_EQ(room.haveCoupon, "1");
         EXPECT_EQ(room.chatType, "5");
         EXPECT_EQ(room.chatTypeName, "咖啡");
       })},
      {"rooms without a page number", "FindGetNearHotChatModel", R"({"errInfoList":[],"count":0,"dtoList":[]})", false},
      {"count as words", "FindGetNearHotChatModel", R"({"errInfoList":[],"count":"many","pageNo":1,"dtoList":[]})",
       false},
      {"the correctly spelt business key is another key", "FindGetNearHotChatModel",
       R"({"errInfoList":[],"count":1,"pageNo":1,"dtoList":[{"businessId":"1024"}]})", true,
       as<FindGetNearHotChatModel>([](const FindGetNearHotChatModel& r) {
         ASSERT_EQ(r.dtoList.size(), 1u);
         // Only the key spelt "bussinessId" fills the field. A room sending "businessId" maps
         // without error but leaves the field unset.
         EXPECT_FALSE(r.dtoList[0].bussinessId.has_value());
       })},
  });
}

}  // namespace
