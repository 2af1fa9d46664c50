// Reply records of merchants, points, pushes, vouchers and the IP lookup.
#include <gtest/gtest.h>

#include <string>

#include "MappingCases.h"
#include "core/network/GetOrderModel.h"
#include "core/network/IntegralModel.h"
#include "core/network/IpTaobaoModel.h"
#include "core/network/MyVoucherModel.h"
#include "core/network/NeabyPageModel.h"
#include "core/network/NearbyMerchantsModel.h"
#include "core/network/PushMessageModel.h"
#include "platform/json/Json.h"

namespace {

using platform::Json;
using velmo_test::as;
using velmo_test::runMappingCases;

// Each case gives a label, the reply class name, the reply text, whether mapping must yield a
// record, and for mapped cases a check on the typed record. For this class the list under "data"
// is required and totalCount is optional. One merchant that cannot be mapped, such as a list in
// geo, a null or a bare text, refuses the whole page rather than being dropped from it.
TEST(NearbyMerchantsReply, MapsThePageAndRequiresItsList) {
  runMappingCases({
      {"full page", "NearbyMerchantsListModel",
       R"({"totalCount":"57","data":[
           {"sid":"1024","logo":"http://img.example/1024.png","sname":"老北京炸酱面","businessCircle":"王府井",
            "promotion":"满100减20","servicestar":"4","categlory":"美食","geo":"116.397128,39.916527",
            "valuation":"人均45元","target":"shop","extra":"ignored"},
           {"sid":"1025"}]})",
       true, as<NearbyMerchantsListModel>([](const NearbyMerchantsListModel& r) {
         // totalCount is a text field, so the reply's "57" is kept as the text "57".
         EXPECT_EQ(r.totalCount, "57");
         ASSERT_EQ(r.data.size(), 2u);
         const NearbyMerchantsModel& m = r.data[0];
         EXPECT_EQ(m.sid, "1024");
         EXPECT_EQ(m.logo, "http://img.example/1024.png");
         EXPECT_EQ(m.sname, "老北京炸酱面");
         EXPECT_EQ(m.businessCircle, "王府井");
         EXPECT_EQ(m.promotion, "满100减20");
         EXPECT_EQ(m.servicestar, "4");
         EXPECT_EQ(m.categlory, "美食");
         EXPECT_EQ(m.geo, "116.397128,39.916527");
         EXPECT_EQ(m.valuation, "人均45元");
         EXPECT_EQ(m.target, "shop");
         // A merchant with only sid still maps, and the unknown key "extra" of the first merchant
         // is ignored rather than refused.
         EXPECT_EQ(r.data[1].sid, "1025");
         // Fields whose keys are absent stay empty optionals, not empty texts.
         EXPECT_FALSE(r.data[1].sname.has_value());
       })},
      {"no totalCount", "NearbyMerchantsListModel", R"({"data":[]})", true,
       as<NearbyMerchantsListModel>([](const NearbyMerchantsListModel& r) {
         // An empty list is a valid page.
         EXPECT_TRUE(r.data.empty());
         // A missing totalCount stays empty rather than becoming "0".
         EXPECT_FALSE(r.totalCount.has_value());
       })},
      {"numbers as text", "NearbyMerchantsListModel",
       R"({"totalCount":57,"data":[{"sid":1024,"servicestar":4.5,"target":0}]})", true,
       as<NearbyMerchantsListModel>([](const NearbyMerchantsListModel& r) {
         // Numbers sent for text fields become their decimal text: 57 gives "57", 4.5 gives "4.5"
         // and 0 gives "0".
         EXPECT_EQ(r.totalCount, "57");
         ASSERT_EQ(r.data.size(), 1u);
         EXPECT_EQ(r.data[0].sid, "1024");
         EXPECT_EQ(r.data[0].servicestar, "4.5");
         EXPECT_EQ(r.data[0].target, "0");
       })},
      {"correctly spelt category key", "NearbyMerchantsListModel", R"({"data":[{"category":"美食"}]})", true,
       as<NearbyMerchantsListModel>([](const NearbyMerchantsListModel& r) {
         ASSERT_EQ(r.data.size(), 1u);
         // The field is filled only from the key "categlory", so a reply using "category" still
         // maps but leaves categlory empty.
         EXPECT_FALSE(r.data[0].categlory.has_value());
       })},
      {"no data", "NearbyMerchantsListModel", R"({"totalCount":"0"})", false},
      {"data null", "NearbyMerchantsListModel", R"({"data":null,"totalCount":"0"})", false},
      {"Data instead of data", "NearbyMerchantsListModel", R"({"Data":[]})", false},
      {"one bad merchant fails the page", "NearbyMerchantsListModel",
       R"({"data":[{"sid":"1"},{"sid":"2","geo":[116.4,39.9]},{"sid":"3"}]})", false},
      {"null merchant", "NearbyMerchantsListModel", R"({"data":[{"sid":"1"},null]})", false},
      {"merchant as text", "NearbyMerchantsListModel", R"({"data":["1024"]})", false},
      {"totalCount as an object", "NearbyMerchantsListModel", R"({"data":[],"totalCount":{"n":1}})", false},
  });
}

// brandlist, nears and sorts keep their elements as JSON dictionaries holding the values as sent.
// brandlist is optional but must be a list when present, while a filter reply needs both nears and
// sorts as lists.
TEST(NearbyPageReply, ItemsAndFiltersKeepTheirDictionaries) {
  runMappingCases({
      {"category items", "NeabyPageListModel",
       R"({"totalCount":2,"data":[
           {"id":1,"logo":"http://img.example/food.png","text":"美食","value":"food","color":"ff6600",
            "target":"category","sort":3,"brandlist":[{"id":"b1","name":"肯德基"},{"id":77}]},
           {"id":"2","brandlist":[]}]})",
       true, as<NeabyPageListModel>([](const NeabyPageListModel& r) {
         // The number 2 sent as totalCount becomes the text "2", as does sort 3.
         EXPECT_EQ(r.totalCount, "2");
         ASSERT_EQ(r.data.size(), 2u);
         const NeabyPageModel& item = r.data[0];
         EXPECT_EQ(item.id, "1");
         EXPECT_EQ(item.text, "美食");
         EXPECT_EQ(item.value, "food");
         EXPECT_EQ(item.color, "ff6600");
         EXPECT_EQ(item.target, "category");
         EXPECT_EQ(item.sort, "3");
         ASSERT_TRUE(item.brandlist.has_value());
         ASSERT_EQ(item.brandlist->size(), 2u);
         // The chain-store filter reads each brand's "id" as the server sent it.
         EXPECT_EQ((*item.brandlist)[0]["id"], "b1");
         // Unlike the record's own text fields, a value inside a kept dictionary is not converted,
         // so 77 stays a JSON number.
         EXPECT_EQ((*item.brandlist)[1]["id"], 77);
         ASSERT_TRUE(r.data[1].brandlist.has_value());
         // A present but empty brandlist is kept as an empty list, which differs from the missing
         // brandlist of the next case.
         EXPECT_TRUE(r.data[1].brandlist->empty());
       })},
      {"item without brands", "NeabyPageListModel", R"({"data":[{"id":"5"}]})", true,
       as<NeabyPageListModel>([](const NeabyPageListModel& r) {
         ASSERT_EQ(r.data.size(), 1u);
         // Without the key, brandlist stays empty; a dictionary in its place refuses the reply.
         EXPECT_FALSE(r.data[0].brandlist.has_value());
       })},
      {"brandlist as a dictionary", "NeabyPageListModel", R"({"data":[{"brandlist":{"id":"b1"}}]})", false},
      {"items missing", "NeabyPageListModel", R"({"totalCount":"0"})", false},
      {"filters", "NearbyFilterModel",
       R"({"nears":[{"text":"500米","target":"500"},{"text":"1千米","target":1000}],
           "sorts":[{"text":"离我最近","target":"distance"}]})",
       true, as<NearbyFilterModel>([](const NearbyFilterModel& r) {
         // Both lists must be present, and null or a non-list in either refuses the reply.
         ASSERT_TRUE(r.nears.has_value());
         ASSERT_TRUE(r.sorts.has_value());
         ASSERT_EQ(r.nears->size(), 2u);
         EXPECT_EQ((*r.nears)[0]["text"], "500米");
         // Inside the filter dictionaries 1000 stays a JSON number while "500" stays text.
         EXPECT_EQ((*r.nears)[1]["target"], 1000);
         EXPECT_EQ((*r.sorts)[0]["target"], "distance");
       })},
      {"empty filters", "NearbyFilterModel", R"({"nears":[],"sorts":[]})", true},
      {"sorts missing", "NearbyFilterModel", R"({"nears":[]})", false},
      {"nears null", "NearbyFilterModel", R"({"nears":null,"sorts":[]})", false},
      {"nears as a dictionary", "NearbyFilterModel", R"({"nears":{"text":"500米"},"sorts":[]})", false},
      {"sorts as text", "NearbyFilterModel", R"({"nears":[],"sorts":"[]"})", false},
  });
}

// The grant reply has only optional fields, so "{}" maps. The history reply requires list, and the
// shop reply requires scorecommoditylist as a list; any booking that fails to map fails the whole
// history.
TEST(PointsReply, GrantsHistoryAndShopMap) {
  runMappingCases({
      {"grant", "ShareIntergralModel", R"({"value":5,"totalValue":"1255"})", true,
       as<ShareIntergralModel>([](const ShareIntergralModel& r) {
         // value 5 becomes "5", while totalValue "1255" is kept as it came.
         EXPECT_EQ(r.value, "5");
         EXPECT_EQ(r.totalValue, "1255");
       })},
      {"grant with nothing", "ShareIntergralModel", "{}", true},
      {"history page", "IntegralListModel",
       R"({"totalCount":"31","list":[
           {"Created":"2015-06-01 12:00:00","ID":901,"RelatedID":"77","Remark":"分享商家","TotalValue":1255,
            "Type":"2","UserID":"u-7","Value":"+5"},
           {"ID":"900"}]})",
       true, as<IntegralListModel>([](const IntegralListModel& r) {
         EXPECT_EQ(r.totalCount, "31");
         ASSERT_EQ(r.list.size(), 2u);
         const IntegralModel& first = r.list[0];
         EXPECT_EQ(first.Created, "2015-06-01 12:00:00");
         // ID 901 and TotalValue 1255 become "901" and "1255"; Value "+5" is kept verbatim, sign
         // included.
         EXPECT_EQ(first.ID, "901");
         EXPECT_EQ(first.RelatedID, "77");
         EXPECT_EQ(first.Remark, "分享商家");
         EXPECT_EQ(first.TotalValue, "1255");
         EXPECT_EQ(first.Type, "2");
         EXPECT_EQ(first.UserID, "u-7");
         EXPECT_EQ(first.Value, "+5");
         // The second booking has only ID, so its other fields stay empty.
         EXPECT_FALSE(r.list[1].Value.has_value());
       })},
      {"lower-case history keys are other keys", "IntegralListModel", R"({"list":[{"id":"1","value":"5"}]})", true,
       as<IntegralListModel>([](const IntegralListModel& r) {
         ASSERT_EQ(r.list.size(), 1u);
         // Keys are matched case-sensitively: "id" and "value" fill neither ID nor Value, yet the
         // booking still maps with both empty.
         EXPECT_FALSE(r.list[0].ID.has_value());
         EXPECT_FALSE(r.list[0].Value.has_value());
       })},
      {"history without list", "IntegralListModel", R"({"totalCount":"0"})", false},
      {"history with a bad booking", "IntegralListModel", R"({"list":[{"ID":"1"},{"Remark":{"t":"x"}}]})", false},
      {"shop", "ScorecommodityModel",
       R"({"scorecommoditylist":[{"commodityinfo":"x","imgurl":"http://img.example/cup.jpg","name":"水杯",
           "score":200,"title":"保温杯"}]})",
       true, as<ScorecommodityModel>([](const ScorecommodityModel& r) {
         ASSERT_EQ(r.scorecommoditylist.size(), 1u);
         const IntegralcommodityModel& item = r.scorecommoditylist[0];
         EXPECT_EQ(item.commodityinfo, "x");
         EXPECT_EQ(item.imgurl, "http://img.example/cup.jpg");
         EXPECT_EQ(item.name, "水杯");
         // score 200 becomes the text "200".
         EXPECT_EQ(item.score, "200");
         EXPECT_EQ(item.title, "保温杯");
       })},
      {"shop without items", "ScorecommodityModel", "{}", false},
      {"shop items as a dictionary", "ScorecommodityModel", R"({"scorecommoditylist":{}})", false},
  });
}

TEST(PushListReply, KeyIsCaseSensitive) {
  runMappingCases({
      {"notices", "PushMessageListModel",
       R"({"Data":[{"created_at":"2015-06-01","id":88,"mid":"120","title":"周末特惠","idstr":"88","text":"全场八折",
           "source":"ops","cover_pic":"http://img.example/p.jpg","geo":"116.4,39.9","timestamp":1433131200,
           "client_readed":false}]})",
       true, as<PushMessageListModel>([](const PushMessageListModel& r) {
         // The list is read from "Data" with that exact case; "data" or "DATA" refuses the reply.
         ASSERT_EQ(r.Data.size(), 1u);
         const PushMessageModel& m = r.Data[0];
         EXPECT_EQ(m.created_at, "2015-06-01");
         EXPECT_EQ(m.id, "88");
         EXPECT_EQ(m.mid, "120");
         EXPECT_EQ(m.title, "周末特惠");
         EXPECT_EQ(m.idstr, "88");
         EXPECT_EQ(m.text, "全场八折");
         EXPECT_EQ(m.source, "ops");
         EXPECT_EQ(m.cover_pic, "http://img.example/p.jpg");
         EXPECT_EQ(m.geo, "116.4,39.9");
         // The numeric timestamp is kept as its full decimal digits, with no exponent.
         EXPECT_EQ(m.timestamp, "1433131200");
         // The boolean false in client_readed becomes "0", as booleans do in every text field.
         EXPECT_EQ(m.client_readed, "0");
       })},
      {"no notices", "PushMessageListModel", R"({"Data":[]})", true},
      {"data instead of Data", "PushMessageListModel", R"({"data":[{"id":"1"}]})", false},
      {"DATA instead of Data", "PushMessageListModel", R"({"DATA":[]})", false},
      // Never filled by the transport, but its one field is still a required list.
      {"discount list", "PushDiscountListModel", R"({"data":[{"idstr":"1"},2,"x"]})", true,
       as<PushDiscountListModel>([](const PushDiscountListModel& r) {
         // The elements are not checked: a dictionary, a number and a text all count, giving 3
         // entries. Only the container has to be a list.
         ASSERT_TRUE(r.data.has_value());
         EXPECT_EQ(r.data->size(), 3u);
       })},
      {"discount list as an object", "PushDiscountListModel", R"({"data":{}})", false},
      {"discount list missing", "PushDiscountListModel", "{}", false},
  });
}

// The voucher page requires data as a list. totalcount, spelt with a lower-case c, is optional,
// and vc is an optional dictionary that refuses the reply when it is a list or text.
TEST(VoucherReply, VouchersKeepTheirDisplayValues) {
  runMappingCases({
      {"voucher page", "MyVoucherModel",
       R"({"totalcount":3,"data":[{"Id":"1","UId":"u-7","CodeID":"c-55","UName":"小明","VId":"v-9","VTitle":"10元券",
           "VContent":"c","Created":"2015-06-01","Updated":"2015-06-02","CStatus":0,"BStatus":"1","BId":"b-1",
           "BName":"老北京炸酱面","BLogo":"http://img.example/b.png",
           "vc":{"Title":"10元代金券","Denomination":10,"UseTime":"周一至周五","Remark":"","ETime":"2015-07-01",
                 "IsPast":false,"vUrl":"http://example/v/9"}}]})",
       true, as<MyVoucherModel>([](const MyVoucherModel& r) {
         // totalcount 3 becomes "3"; a reply's "totalCount" key does not fill it.
         EXPECT_EQ(r.totalcount, "3");
         ASSERT_EQ(r.data.size(), 1u);
         const SingleMyVoucherModel& v = r.data[0];
         EXPECT_EQ(v.Id, "1");
         EXPECT_EQ(v.UId, "u-7");
         EXPECT_EQ(v.CodeID, "c-55");
         EXPECT_EQ(v.UName, "小明");
         EXPECT_EQ(v.VId, "v-9");
         EXPECT_EQ(v.VTitle, "10元券");
         EXPECT_EQ(v.VContent, "c");
         EXPECT_EQ(v.Created, "2015-06-01");
         EXPECT_EQ(v.Updated, "2015-06-02");
         // CStatus 0 becomes "0", matching BStatus, which came as the text "1".
         EXPECT_EQ(v.CStatus, "0");
         EXPECT_EQ(v.BStatus, "1");
         EXPECT_EQ(v.BId, "b-1");
         EXPECT_EQ(v.BName, "老北京炸酱面");
         EXPECT_EQ(v.BLogo, "http://img.example/b.png");
         ASSERT_TRUE(v.vc.has_value());
         // Display values stay JSON values: the screens format them themselves.
         EXPECT_EQ((*v.vc)["Denomination"], 10);
         // Inside vc the boolean stays a JSON boolean rather than becoming "0".
         EXPECT_EQ((*v.vc)["IsPast"], false);
         EXPECT_EQ((*v.vc)["vUrl"], "http://example/v/9");
       })},
      {"totalCount is not totalcount", "MyVoucherModel", R"({"data":[],"totalCount":"3"})", true,
       as<MyVoucherModel>([](const MyVoucherModel& r) { EXPECT_FALSE(r.totalcount.has_value()); })},
      {"voucher without vc", "MyVoucherModel", R"({"data":[{"Id":"1"}]})", true,
       as<MyVoucherModel>([](const MyVoucherModel& r) {
         ASSERT_EQ(r.data.size(), 1u);
         // A voucher without vc maps with vc empty.
         EXPECT_FALSE(r.data[0].vc.has_value());
       })},
      {"vc as a list", "MyVoucherModel", R"({"data":[{"Id":"1","vc":[{"Title":"t"}]}]})", false},
      {"vc as text", "MyVoucherModel", R"({"data":[{"Id":"1","vc":"{}"}]})", false},
      {"vouchers missing", "MyVoucherModel", R"({"totalcount":"0"})", false},
      {"Data instead of data", "MyVoucherModel", R"({"Data":[]})", false},
  });
}

// sellerInfoList is required; a reply without it refuses to map.
TEST(SubscriptionReply, SellerListIsRequired) {
  runMappingCases({
      {"sellers", "GetOrderListModel",
       R"({"sellerInfoList":[{"id":"3","name":"美食","url":"http://example/3","color":"ff0000","isRss":"1",
           "pessColor":"00ff00"}]})",
       true, as<GetOrderListModel>([](const GetOrderListModel& r) {
         // All six seller fields are text fields filled from keys of the same names.
         ASSERT_EQ(r.sellerInfoList.size(), 1u);
         const GetOrderModel& g = r.sellerInfoList[0];
         EXPECT_EQ(g.id, "3");
         EXPECT_EQ(g.name, "美食");
         EXPECT_EQ(g.url, "http://example/3");
         EXPECT_EQ(g.color, "ff0000");
         EXPECT_EQ(g.isRss, "1");
         EXPECT_EQ(g.pessColor, "00ff00");
       })},
      {"isRss as a boolean", "GetOrderListModel", R"({"sellerInfoList":[{"isRss":true},{"isRss":false}]})", true,
       as<GetOrderListModel>([](const GetOrderListModel& r) {
         ASSERT_EQ(r.sellerInfoList.size(), 2u);
         // true becomes "1" and false becomes "0", so code comparing isRss with "1" sees the same
         // value for both forms.
         EXPECT_EQ(r.sellerInfoList[0].isRss, "1");
         EXPECT_EQ(r.sellerInfoList[1].isRss, "0");
       })},
      {"sellers missing", "GetOrderListModel", "{}", false},
  });
}

// code is required and may not be null. data is required and must be a dictionary, but its
// contents are not checked, so a failed lookup with "{}" still maps.
TEST(IpLookupReply, CodeAndPlaceAreRequired) {
  runMappingCases({
      {"city found", "IpTaobaoModel", R"({"code":0,"data":{"country":"中国","city":"北京市","ip":"1.2.3.4"}})", true,
       as<IpTaobaoModel>([](const IpTaobaoModel& r) {
         // code 0 becomes "0"; callers tell success from failure by this text.
         EXPECT_EQ(r.code, "0");
         ASSERT_TRUE(r.data.has_value());
         EXPECT_EQ((*r.data)["city"], "北京市");
       })},
      {"place without a city", "IpTaobaoModel", R"({"code":0,"data":{"country":"中国"}})", true,
       as<IpTaobaoModel>([](const IpTaobaoModel& r) {
         EXPECT_EQ(r.code, "0");
         ASSERT_TRUE(r.data.has_value());
         // data can lack city, so a reader must check for the key before using it.
         EXPECT_FALSE(r.data->contains("city"));
       })},
      {"failed lookup", "IpTaobaoModel", R"({"code":1,"data":{}})", true,
       as<IpTaobaoModel>([](const IpTaobaoModel& r) { EXPECT_EQ(r.code, "1"); })},
      {"code missing", "IpTaobaoModel", R"({"data":{"city":"北京市"}})", false},
      {"code null", "IpTaobaoModel", R"({"code":null,"data":{}})", false},
      {"data missing", "IpTaobaoModel", R"({"code":"0"})", false},
      {"data as text", "IpTaobaoModel", R"({"code":"0","data":"invaild ip."})", false},
      {"data as a list", "IpTaobaoModel", R"({"code":"0","data":[]})", false},
  });
}

// Text fields take numbers and booleans as their decimal text; the app reads flags and counts back from it.
TEST(ReplyTextFields, NumbersAndBooleansBecomeDecimalText) {
  // Each case pairs a JSON literal with the text expected in the geo field.
  struct Case {
    const char* json;
    const char* text;
  };
  // Trailing zeros and a negative zero vanish: "1.0" gives "1", "100.50" gives "100.5" and "-0.0"
  // gives "0". A whole exponent value is written out ("1e3" gives "1000") unless it is too large
  // ("1e300" gives "1e+300"). The 64-bit integer limits and the unsigned maximum keep every digit,
  // and strings pass through unchanged.
  const Case cases[] = {
      {"0", "0"},
      {"12", "12"},
      {"-3", "-3"},
      {"116.397128", "116.397128"},
      {"39.916527", "39.916527"},
      {"1.0", "1"},
      {"-0.0", "0"},
      {"100.50", "100.5"},
      {"0.1", "0.1"},
      {"1e3", "1000"},
      {"1e300", "1e+300"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"18446744073709551615", "18446744073709551615"},
      {"true", "1"},
      {"false", "0"},
      {R"("116.397128")", "116.397128"},
      {R"("")", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Each literal is spliced in as the value of geo in a one-key reply, so any refusal comes from
    // that value alone.
    auto merchant = NearbyMerchantsModel::fromText(std::string(R"({"geo":)") + c.json + "}");
    ASSERT_TRUE(merchant.has_value());
    // The comparison is exact text, so any change in number formatting shows up here.
    EXPECT_EQ(merchant->geo, c.text);
  }
}

// Objects and lists, including an empty one, are refused in a text field rather than serialised
// into it.
TEST(ReplyTextFields, StructuredValuesAreRefused) {
  for (const char* json : {"{}", R"({"lat":39.9})", "[]", "[116.4,39.9]"}) {
    SCOPED_TRACE(json);
    std::string why;
    // The second argument receives the reason for a refusal.
    EXPECT_FALSE(NearbyMerchantsModel::fromText(std::string(R"({"sid":"1","geo":)") + json + "}", &why));
    // The reason must name the field that failed, here geo.
    EXPECT_NE(why.find("geo"), std::string::npos) << why;
  }
}

// A copied record owns its own nested values: edits to the original's text field, its list length
// and a dictionary inside an optional list leave the copy as parsed.
TEST(ReplyRecords, CopiesDoNotShareNestedValues) {
  auto page = NeabyPageListModel::fromText(R"({"data":[{"id":"1","brandlist":[{"id":"b1"}]}]})");
  ASSERT_TRUE(page.has_value());
  const NeabyPageListModel copy = *page;
  (*page->data[0].brandlist)[0]["id"] = "changed";
  page->data[0].id = "2";
  // Appending a default item to the original must not change the copy's size of 1.
  page->data.emplace_back();
  ASSERT_EQ(copy.data.size(), 1u);
  EXPECT_EQ(copy.data[0].id, "1");
  // The nested dictionary in the copy still holds "b1" after the original's was overwritten.
  EXPECT_EQ((*copy.data[0].brandlist)[0]["id"], "b1");
}

}  // namespace
