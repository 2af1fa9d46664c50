// Reply records of the merchant, offer and store requests, found by name as the request table names them.
#include <gtest/gtest.h>

#include <string>

#include "core/MappingCases.h"
#include "core/network/JavaBasicRespondModel.h"
#include "merchants/ChatGetHotChatModel.h"
#include "merchants/DoNetBusinessModel.h"
#include "merchants/GetAttentionListModel.h"
#include "merchants/GetBusinessTicketModel.h"
#include "merchants/GetNearStoreListModel.h"
#include "merchants/GetNearTicketListModel.h"
#include "merchants/MerchantReplyModels.h"
#include "merchants/NearStoreConfigModel.h"
#include "merchants/PraiseInfoModel.h"
#include "merchants/UserPraiseAndAttentionInfo.h"
#include "platform/json/Json.h"
#include "support/ReplyShapes.h"

namespace {

using platform::Json;
using velmo_test::as;

TEST(MerchantReplyClasses, DeclareTheServersKeysAndRequireOnlyTheirRequiredOnes) {
  // Each entry names a registered class, the keys it declares, and the smallest reply it is
  // expected to map. "{}" means no key is required. GetAttentionListModel needs its count and
  // page, and NearStoreModel needs its distance, its recommendation and three offer marks.
  // ChatGetHotChatModel needs `errInfoList`, a key outside its own list.
  velmo_test::expectReplyShapes(registerMerchantReplyModels, {
      {"DoNetBusinessModel",
       {"BusinessID", "BusinessName", "Mobile", "Longitude", "Latitude", "Address", "LogoUrl", "BusinessHours",
        "BusinessDes", "Contact", "Praise", "Attention", "GroupID"},
       "{}"},
      {"PraiseInfoModel", {"num"}, "{}"},
      {"UserPraiseAndAttentionInfo", {"userid", "integral", "money", "Zan", "GuanZhu", "Geili"}, "{}"},
      {"GetAttentionListModel", {"totalCount", "Result"}, R"({"totalCount":0,"Result":[]})"},
      {"AttentionBusinessModel",
       {"BusinessID", "BusinessName", "Longitude", "Latitude", "Address", "LogoUrl", "FavCount", "StoreStar",
        "HotChatNum", "TradeTypeName", "Recommend"},
       "{}"},
      {"NearStoreConfigModel", {"Total_page", "Result"}, R"({"Total_page":1,"Result":{}})"},
      {"GetNearStoreListModel", {"Result"}, R"({"Result":[]})"},
      {"NearStoreModel",
       {"sid", "sname", "businessCircle", "logo", "promotion", "servicestar", "categlory", "geo", "valuation", "target",
        "distance", "recommend", "haveGif", "haveDis", "haveCoupon"},
       R"({"distance":0,"recommend":0,"haveGif":0,"haveDis":0,"haveCoupon":0})"},
      {"GetNearTicketListModel", {"Result"}, R"({"Result":[]})"},
      {"NearTicketModel",
       {"Id", "BID", "BName", "LogUrl", "Title", "Distance", "BusinessCategory", "BusinessCategoryName", "PickedNum",
        "H5Url"},
       "{}"},
      {"GetBusinessTicketModel", {"Result"}, R"({"Result":[]})"},
      {"BusinessTicketModel",
       {"Id", "Title", "PickedNum", "Num", "PreLimit", "BTime", "ETime", "TemplateType", "ReceiveObjectType"},
       "{}"},
      {"ChatGetHotChatModel", {"count", "dtoList"}, R"({"errInfoList":[],"count":0,"dtoList":[]})"},
      {"ChatGroupSayData",
       {"id", "groupId", "groupName", "groupLogo", "rmacList", "lon", "lat", "phone", "bussinessId", "peopleNum",
        "distance", "giftType", "businessModel"},
       "{}"},
      {"BusinessModel",
       {"businessID", "BusinessName", "mobile", "longitude", "latitude", "address", "logoUrl", "businessHours",
        "businessDes", "contact", "praise", "attention"},
       "{}"},
  });
}

// Only the store query is a router reply; the others arrive as the `Data` of a configured request's envelope.
TEST(MerchantReplyClasses, OnlyTheStoreQueryIsARouterReply) {
  // Classes are registered first so that `replyClass` can find them by name.
  registerMerchantReplyModels();
  const platform::ModelClass& envelope = JavaBasicRespondModel::classInfo();
  // The hot-chat reply derives from the envelope, which matches the `successCount`, `errorCount`
  // and `errInfoList` fields read from it further down. The nine others listed must not derive
  // from it.
  EXPECT_TRUE(velmo_test::replyClass("ChatGetHotChatModel")->isKindOf(envelope));
  for (const char* plain : {"DoNetBusinessModel", "PraiseInfoModel", "UserPraiseAndAttentionInfo",
                            "GetAttentionListModel", "NearStoreConfigModel", "GetNearStoreListModel",
                            "GetNearTicketListModel", "GetBusinessTicketModel", "ChatGroupSayData"}) {
    SCOPED_TRACE(plain);
    EXPECT_FALSE(velmo_test::replyClass(plain)->isKindOf(envelope));
  }
}

TEST(RouterMerchantReply, KeepsTheCapitalisedKeysAsText) {
  // Each case gives a label, the class, the reply, whether mapping must succeed and, on success,
  // checks on the record. Numbers such as 1024 and 116.397128 arrive as "1024" and "116.397128",
  // text stays text, and the unknown `Extra` object is ignored. An object where a count belongs
  // fails the whole record.
  velmo_test::runMappingCases(registerMerchantReplyModels, {
      {"whole merchant", "DoNetBusinessModel",
       R"({"BusinessID":1024,"BusinessName":"老北京炸酱面","Mobile":"010-6512","Longitude":116.397128,
           "Latitude":"39.916527","Address":"王府井大街1号","LogoUrl":"http://img.example/1024.png",
           "BusinessHours":"10:00-22:00","BusinessDes":"百年老店","Contact":"王经理","Praise":12,"Attention":"7",
           "GroupID":"55a1f0","Extra":{"ignored":true}})",
       true, as<DoNetBusinessModel>([](const DoNetBusinessModel& r) {
         EXPECT_EQ(r.BusinessID, "1024");
         EXPECT_EQ(r.BusinessName, "老北京炸酱面");
         EXPECT_EQ(r.Mobile, "010-6512");
         EXPECT_EQ(r.Longitude, "116.397128");
         EXPECT_EQ(r.Latitude, "39.916527");
         EXPECT_EQ(r.Address, "王府井大街1号");
         EXPECT_EQ(r.LogoUrl, "http://img.example/1024.png");
         EXPECT_EQ(r.BusinessHours, "10:00-22:00");
         EXPECT_EQ(r.BusinessDes, "百年老店");
         EXPECT_EQ(r.Contact, "王经理");
         EXPECT_EQ(r.Praise, "12");
         EXPECT_EQ(r.Attention, "7");
         EXPECT_EQ(r.GroupID, "55a1f0");
       })},
      // The store's merchant record spells these keys in lower case; they are not this record's.
      {"lower-case keys", "DoNetBusinessModel", R"({"businessID":"1","logoUrl":"x","praise":"3"})", true,
       as<DoNetBusinessModel>([](const DoNetBusinessModel& r) {
         // Lower-case spellings are not matched to these fields. The fields stay empty while the
         // mapping still succeeds.
         EXPECT_FALSE(r.BusinessID.has_value());
         EXPECT_FALSE(r.LogoUrl.has_value());
         EXPECT_FALSE(r.Praise.has_value());
       })},
      {"count as an object", "DoNetBusinessModel", R"({"Praise":{"n":12}})", false},
  });
}

TEST(MerchantMarksReply, CountsBecomeTextAndIdListsKeepTheServersValues) {
  // `num` 13 becomes "13", and a list in its place fails.
  velmo_test::runMappingCases(registerMerchantReplyModels, {
      {"new count", "PraiseInfoModel", R"({"num":13})", true,
       as<PraiseInfoModel>([](const PraiseInfoModel& r) { EXPECT_EQ(r.num, "13"); })},
      {"count as a list", "PraiseInfoModel", R"({"num":[13]})", false},
      {"the user's marks", "UserPraiseAndAttentionInfo",
       R"({"userid":"u-7","integral":1255,"money":"3.50","Zan":["0012",77],"GuanZhu":[],"Geili":[{"id":1}]})", true,
       as<UserPraiseAndAttentionInfo>([](const UserPraiseAndAttentionInfo& r) {
         // `userid`, `integral` and `money` all become text: 1255 gives "1255", and "3.50" keeps
         // its trailing zero.
         EXPECT_EQ(r.userid, "u-7");
         EXPECT_EQ(r.integral, "1255");
         EXPECT_EQ(r.money, "3.50");
         ASSERT_TRUE(r.Zan.has_value());
         // `Zan` is compared as JSON, so "0012" keeps its leading zeros and 77 stays a number.
         EXPECT_EQ(*r.Zan, Json::parse(R"(["0012",77])"));
         ASSERT_TRUE(r.GuanZhu.has_value());
         // An empty list is kept as present; it is not turned into missing.
         EXPECT_TRUE(r.GuanZhu->empty());
         ASSERT_TRUE(r.Geili.has_value());
         // `Geili` keeps its objects, so the first entry's `id` is still the number 1.
         EXPECT_EQ((*r.Geili)[0]["id"], 1);
       })},
      {"no lists", "UserPraiseAndAttentionInfo", R"({"userid":"u-7","Zan":null})", true,
       as<UserPraiseAndAttentionInfo>([](const UserPraiseAndAttentionInfo& r) {
         // A null `Zan` maps the same as a missing one. A dictionary or comma-joined text in an id
         // list fails the reply.
         EXPECT_FALSE(r.Zan.has_value());
         EXPECT_FALSE(r.GuanZhu.has_value());
         EXPECT_FALSE(r.Geili.has_value());
       })},
      {"ids as a dictionary", "UserPraiseAndAttentionInfo", R"({"Zan":{"12":true}})", false},
      {"ids as joined text", "UserPraiseAndAttentionInfo", R"({"GuanZhu":"12,13"})", false},
  });
}

TEST(FollowedMerchantsReply, NeedsItsCountAndPage) {
  // The count here is an integer. "11" as text becomes 11, words fail, and 4294967296 (2^32) fails
  // because it does not fit. A single merchant with a bad field, or a page sent as a dictionary
  // instead of a list, fails the whole reply.
  velmo_test::runMappingCases(registerMerchantReplyModels, {
      {"page", "GetAttentionListModel",
       R"({"totalCount":"11","Result":[
           {"BusinessID":1024,"BusinessName":"老北京炸酱面","LogoUrl":"http://img.example/1024.png","StoreStar":45,
            "TradeTypeName":"美食","FavCount":3,"HotChatNum":"20","Longitude":116.4,"Latitude":39.9,"Address":"王府井",
            "Recommend":7},
           {"BusinessID":"1025"}]})",
       true, as<GetAttentionListModel>([](const GetAttentionListModel& r) {
         EXPECT_EQ(r.totalCount, 11);
         ASSERT_EQ(r.Result.size(), 2u);
         const AttentionBusinessModel& m = r.Result[0];
         EXPECT_EQ(m.BusinessID, "1024");
         EXPECT_EQ(m.BusinessName, "老北京炸酱面");
         EXPECT_EQ(m.LogoUrl, "http://img.example/1024.png");
         EXPECT_EQ(m.StoreStar, "45");
         EXPECT_EQ(m.TradeTypeName, "美食");
         EXPECT_EQ(m.FavCount, "3");
         EXPECT_EQ(m.HotChatNum, "20");
         EXPECT_EQ(m.Longitude, "116.4");
         EXPECT_EQ(m.Address, "王府井");
         EXPECT_EQ(m.Recommend, "7");
         EXPECT_EQ(r.Result[1].BusinessID, "1025");
         // The second merchant carries only its id and still maps, and its missing `StoreStar` is
         // left empty.
         EXPECT_FALSE(r.Result[1].StoreStar.has_value());
       })},
      {"count as words", "GetAttentionListModel", R"({"totalCount":"eleven","Result":[]})", false},
      {"count beyond 32 bits", "GetAttentionListModel", R"({"totalCount":4294967296,"Result":[]})", false},
      {"one bad merchant fails the page", "GetAttentionListModel",
       R"({"totalCount":2,"Result":[{"BusinessID":"1"},{"BusinessName":["x"]}]})", false},
      {"merchants as a dictionary", "GetAttentionListModel", R"({"totalCount":1,"Result":{"BusinessID":"1"}})", false},
  });
}

TEST(NearStoreReply, StoresNeedTheirNumbers) {
  // A store's `distance` is a float read from a number or from numeric text such as "88.25".
  // `recommend` is an integer read from "17", and `haveCoupon` true counts as 1. All five numeric
  // fields are required: a store lacking `haveGif`, a null distance or a distance in words fails
  // the whole page.
  velmo_test::runMappingCases(registerMerchantReplyModels, {
      {"stores", "GetNearStoreListModel",
       R"({"Result":[
           {"sid":1024,"sname":"老北京炸酱面","businessCircle":"王府井","logo":"http://img.example/1024.png",
            "promotion":2,"servicestar":45,"categlory":"美食","geo":"116.397128,39.916527","valuation":"人均45元",
            "target":"http://example/store/1024","distance":1234.56,"recommend":"17","haveGif":1,"haveDis":0,
            "haveCoupon":true},
           {"distance":"88.25","recommend":0,"haveGif":0,"haveDis":1,"haveCoupon":0}]})",
       true, as<GetNearStoreListModel>([](const GetNearStoreListModel& r) {
         ASSERT_EQ(r.Result.size(), 2u);
         const NearStoreModel& s = r.Result[0];
         // `sid` 1024 and `servicestar` 45 arrive as numbers and are kept as text, unlike the
         // distance and the marks.
         EXPECT_EQ(s.sid, "1024");
         EXPECT_EQ(s.sname, "老北京炸酱面");
         EXPECT_EQ(s.businessCircle, "王府井");
         EXPECT_EQ(s.logo, "http://img.example/1024.png");
         EXPECT_EQ(s.promotion, "2");
         EXPECT_EQ(s.servicestar, "45");
         EXPECT_EQ(s.categlory, "美食");
         EXPECT_EQ(s.geo, "116.397128,39.916527");
         EXPECT_EQ(s.valuation, "人均45元");
         EXPECT_EQ(s.target, "http://example/store/1024");
         // The distance is compared as a float, so 1234.56 need only match at float precision.
         EXPECT_EQ(s.distance, 1234.56f);
         EXPECT_EQ(s.recommend, 17);
         EXPECT_EQ(s.haveGif, 1);
         EXPECT_EQ(s.haveDis, 0);
         EXPECT_EQ(s.haveCoupon, 1);
         EXPECT_EQ(r.Result[1].distance, 88.25f);
         EXPECT_EQ(r.Result[1].haveDis, 1);
         // The second store sends no `sid`, and the mapping still succeeds.
         EXPECT_FALSE(r.Result[1].sid.has_value());
       })},
      {"a store without its gift mark fails the page", "GetNearStoreListModel",
       R"({"Result":[{"distance":1,"recommend":0,"haveGif":0,"haveDis":0,"haveCoupon":0},
                     {"distance":1,"recommend":0,"haveDis":0,"haveCoupon":0}]})",
       false},
      {"null distance", "GetNearStoreListModel",
       R"({"Result":[{"distance":null,"recommend":0,"haveGif":0,"haveDis":0,"haveCoupon":0}]})", false},
      {"distance as words", "GetNearStoreListModel",
       R"({"Result":[{"distance":"near","recommend":0,"haveGif":0,"haveDis":0,"haveCoupon":0}]})", false},
      {"filters", "NearStoreConfigModel",
       R"({"Total_page":"3","Result":{"nears":[{"text":"1千米","target":"1000"}],"sorts":[{"text":"人气","target":"pi"}],
           "category":[{"text":"美食","target":"1"},{"text":"全部","target":"0"}]}})",
       true, as<NearStoreConfigModel>([](const NearStoreConfigModel& r) {
         // `Total_page` "3" becomes 3. `Result` is kept as raw JSON, so keys beyond nears and
         // sorts, such as `category`, survive. A list in its place fails.
         EXPECT_EQ(r.Total_page, 3);
         ASSERT_TRUE(r.Result.has_value());
         EXPECT_EQ((*r.Result)["nears"][0]["target"], "1000");
         EXPECT_EQ((*r.Result)["sorts"][0]["text"], "人气");
         EXPECT_EQ((*r.Result)["category"].size(), 2u);
       })},
      {"filters as a list", "NearStoreConfigModel", R"({"Total_page":1,"Result":[{"nears":[]}]})", false},
  });
}

TEST(TicketReply, TicketListsAreRequiredAndTheirNumbersBecomeText) {
  // Both ticket lists need `Result` with a capital R. An empty list maps, while "result" in lower
  // case fails as if the list were missing. Numbers in a ticket, such as 9 and 30, become "9" and
  // "30".
  velmo_test::runMappingCases(registerMerchantReplyModels, {
      {"nearby tickets", "GetNearTicketListModel",
       R"({"Result":[{"Id":9,"BID":"1024","BName":"老北京炸酱面","LogUrl":"http://img.example/1024.png",
           "Title":"10元代金券","Distance":1.25,"BusinessCategory":1,"BusinessCategoryName":"美食","PickedNum":30,
           "H5Url":"http://example/ticket/9"}]})",
       true, as<GetNearTicketListModel>([](const GetNearTicketListModel& r) {
         ASSERT_EQ(r.Result.size(), 1u);
         const NearTicketModel& t = r.Result[0];
         EXPECT_EQ(t.Id, "9");
         EXPECT_EQ(t.BID, "1024");
         EXPECT_EQ(t.BName, "老北京炸酱面");
         EXPECT_EQ(t.LogUrl, "http://img.example/1024.png");
         EXPECT_EQ(t.Title, "10元代金券");
         // `Distance` stays text here, "1.25", unlike the float in the store list.
         EXPECT_EQ(t.Distance, "1.25");
         EXPECT_EQ(t.BusinessCategory, "1");
         EXPECT_EQ(t.BusinessCategoryName, "美食");
         EXPECT_EQ(t.PickedNum, "30");
         EXPECT_EQ(t.H5Url, "http://example/ticket/9");
       })},
      {"no nearby tickets", "GetNearTicketListModel", R"({"Result":[]})", true},
      {"nearby tickets under result", "GetNearTicketListModel", R"({"result":[]})", false},
      {"merchant coupons", "GetBusinessTicketModel",
       R"({"Result":[{"Id":"c-1","Title":"满100减20","PickedNum":5,"Num":100,"PreLimit":1,
           "BTime":"2015-06-01","ETime":"2015-07-01","TemplateType":2,"ReceiveObjectType":0},{"Id":"c-2"}]})",
       true, as<GetBusinessTicketModel>([](const GetBusinessTicketModel& r) {
         ASSERT_EQ(r.Result.size(), 2u);
         const BusinessTicketModel& c = r.Result[0];
         EXPECT_EQ(c.Id, "c-1");
         EXPECT_EQ(c.Title, "满100减20");
         EXPECT_EQ(c.PickedNum, "5");
         EXPECT_EQ(c.Num, "100");
         EXPECT_EQ(c.PreLimit, "1");
         EXPECT_EQ(c.BTime, "2015-06-01");
         EXPECT_EQ(c.ETime, "2015-07-01");
         EXPECT_EQ(c.TemplateType, "2");
         EXPECT_EQ(c.ReceiveObjectType, "0");
         // The second coupon carries only its id, so its template type is left empty. A null entry
         // in the list fails the reply.
         EXPECT_FALSE(r.Result[1].TemplateType.has_value());
       })},
      {"null coupon", "GetBusinessTicketModel", R"({"Result":[{"Id":"c-1"},null]})", false},
  });
}

TEST(StoreHotChatReply, CarriesTheEnvelopeAndEachStoresMerchant) {
  // The envelope's counts differ in kind: `successCount` "1" stays text, while `count` "23"
  // becomes 23. Each store maps its numbers to text, keeps `giftType` as raw JSON, and reads
  // `businessModel` as a nested merchant. A list of offer marks, a merchant sent as text, or one
  // bad field inside the merchant fails the whole reply.
  velmo_test::runMappingCases(registerMerchantReplyModels, {
      {"stores", "ChatGetHotChatModel",
       R"({"successCount":"1","errorCount":"0","errInfoList":[],"count":"23","dtoList":[
           {"id":5,"groupId":"55a1f0","groupName":"老北京炸酱面","groupLogo":"http://img.example/g.png",
            "rmacList":"a0b1c2d3e4f5,a0b1c2d3e4f6","lon":116.4,"lat":"39.9","phone":"010-6512","bussinessId":1024,
            "peopleNum":38,"distance":"120m","giftType":{"haveCoupon":1,"haveDis":0,"haveGif":1},
            "businessModel":{"businessID":1024,"BusinessName":"老北京炸酱面","logoUrl":"http://img.example/b.png",
                             "praise":12,"attention":"7","address":"王府井"}},
           {"groupId":"55a1f1"}]})",
       true, as<ChatGetHotChatModel>([](const ChatGetHotChatModel& r) {
         EXPECT_EQ(r.successCount, "1");
         EXPECT_EQ(r.count, 23);
         ASSERT_EQ(r.dtoList.size(), 2u);
         const ChatGroupSayData& s = r.dtoList[0];
         EXPECT_EQ(s.id, "5");
         EXPECT_EQ(s.groupId, "55a1f0");
         EXPECT_EQ(s.groupName, "老北京炸酱面");
         EXPECT_EQ(s.groupLogo, "http://img.example/g.png");
         EXPECT_EQ(s.rmacList, "a0b1c2d3e4f5,a0b1c2d3e4f6");
         EXPECT_EQ(s.lon, "116.4");
         EXPECT_EQ(s.lat, "39.9");
         EXPECT_EQ(s.phone, "010-6512");
         EXPECT_EQ(s.bussinessId, "1024");
         EXPECT_EQ(s.peopleNum, "38");
         EXPECT_EQ(s.distance, "120m");
         ASSERT_TRUE(s.giftType.has_value());
         // `giftType` is compared as JSON, so its marks stay numbers.
         EXPECT_EQ((*s.giftType)["haveGif"], 1);
         ASSERT_TRUE(s.businessModel.has_value());
         // The nested merchant reads `businessID` and `praise` in lower case, the spelling that
         // the router record tested above leaves unmatched.
         EXPECT_EQ(s.businessModel->businessID, "1024");
         EXPECT_EQ(s.businessModel->BusinessName, "老北京炸酱面");
         EXPECT_EQ(s.businessModel->logoUrl, "http://img.example/b.png");
         EXPECT_EQ(s.businessModel->praise, "12");
         EXPECT_EQ(s.businessModel->attention, "7");
         EXPECT_EQ(s.businessModel->address, "王府井");
         // A store that sends only `groupId` leaves its offer marks and its merchant empty.
         EXPECT_FALSE(r.dtoList[1].giftType.has_value());
         EXPECT_FALSE(r.dtoList[1].businessModel.has_value());
       })},
      {"failed query", "ChatGetHotChatModel",
       R"({"errorCount":"1","errInfoList":[{"errorCode":"G1","errorDes":"无数据","pkInfo":""}],"count":0,"dtoList":[]})",
       true, as<ChatGetHotChatModel>([](const ChatGetHotChatModel& r) {
         // An error reported inside the envelope still maps, and the error can be read from
         // `errorCount` and `errInfoList`.
         EXPECT_EQ(r.errorCount, "1");
         ASSERT_EQ(r.errInfoList.size(), 1u);
         EXPECT_EQ(r.errInfoList[0].errorDes, "无数据");
       })},
      {"offer marks as a list", "ChatGetHotChatModel",
       R"({"errInfoList":[],"count":1,"dtoList":[{"giftType":[1,0,1]}]})", false},
      {"merchant as text", "ChatGetHotChatModel",
       R"({"errInfoList":[],"count":1,"dtoList":[{"businessModel":"1024"}]})", false},
      {"merchant with a bad field", "ChatGetHotChatModel",
       R"({"errInfoList":[],"count":1,"dtoList":[{"businessModel":{"praise":{"n":1}}}]})", false},
  });
}

}  // namespace
