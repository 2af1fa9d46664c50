/*
 * Keeps the development server's demo world as one JSON text, parsed once on first use, and the
 * steps that make it fit the running server and the present day. Because world() hands out a const
 * value, callers fill in a copy: fillInBase puts the server's address wherever "{base}" appears,
 * and fillInDates turns strings that are wholly a date placeholder into dates counted back from a
 * given moment. historyStamp moves a chat log entry's written time so that its day falls
 * kHistoryDaysBeforeNow days before today, and roomMessageEnvelope builds a chat message from such
 * an entry with that moved time.
 */
#include "devserver/DemoData.h"

#include <chrono>
#include <optional>
#include <string>

#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/DBMessageModel.h"
#include "devserver/WorldTime.h"
#include "platform/intl/DateFormatter.h"
#include "platform/json/Json.h"
#include "platform/runtime/Clock.h"

namespace devserver {

namespace {

// Placeholders it holds: "{base}" anywhere inside a string; and strings made wholly of "{day-N}"
// or "{day+N}" (a day N days before or after), "{day-N HH:MM:SS}" (that day at that time),
// "{made-SPAN}" (a time SPAN before the given moment, SPAN as in "1d2h") or "{stamp made-SPAN}"
// (that moment in milliseconds). Other braced text, such as "{msgid}", is left as written; the
// chat logs' "time" values are plain and are moved by historyStamp instead.
constexpr const char* kWorld = R"json({
  "site": "{base}",
  "merchant": {
    "BusinessID": "1001", "BusinessName": "Velmo咖啡(科技园店)", "Mobile": "0755-86000001",
    "Longitude": "113.9432", "Latitude": "22.5405", "Address": "深圳市南山区科技园科苑路15号",
    "LogoUrl": "{base}/img/merchant-1001.png", "BusinessHours": "08:00-22:00",
    "BusinessDes": "手冲咖啡与轻食，连上店内WiFi即可领取优惠券。", "Contact": "王店长",
    "Praise": "128", "Attention": "56", "GroupID": "g-1001"
  },
  "hotChatStores": [
    {"id": "s-1001", "groupId": "g-1001", "groupName": "Velmo咖啡(科技园店)", "groupLogo": "{base}/img/merchant-1001.png",
     "rmacList": "d4ee075a1001", "lon": "113.9432", "lat": "22.5405", "phone": "0755-86000001", "bussinessId": "1001",
     "peopleNum": "36", "giftType": {"haveCoupon": 1, "haveDis": 1, "haveGif": 0},
     "businessModel": {"businessID": "1001", "BusinessName": "Velmo咖啡(科技园店)", "mobile": "0755-86000001",
                       "longitude": "113.9432", "latitude": "22.5405", "address": "深圳市南山区科技园科苑路15号",
                       "logoUrl": "{base}/img/merchant-1001.png", "businessHours": "08:00-22:00",
                       "businessDes": "手冲咖啡与轻食，连上店内WiFi即可领取优惠券。", "contact": "王店长"}},
    {"id": "s-1002", "groupId": "g-1002", "groupName": "湘味小馆", "groupLogo": "{base}/img/merchant-1002.png",
     "rmacList": "d4ee075a1002", "lon": "113.9451", "lat": "22.5398", "phone": "0755-86000002", "bussinessId": "1002",
     "peopleNum": "12", "giftType": {"haveCoupon": 0, "haveDis": 1, "haveGif": 1},
     "businessModel": {"businessID": "1002", "BusinessName": "湘味小馆", "logoUrl": "{base}/img/merchant-1002.png",
                       "praise": "64", "attention": "20"}},
    {"id": "s-1003", "groupId": "g-1003", "groupName": "轻氧健身", "groupLogo": "{base}/img/merchant-1003.png",
     "rmacList": "", "lon": "113.9380", "lat": "22.5370", "phone": "0755-86000003", "bussinessId": "1003",
     "peopleNum": "8", "giftType": {"haveCoupon": 1, "haveDis": 0, "haveGif": 1},
     "businessModel": {"businessID": "1003", "BusinessName": "轻氧健身", "logoUrl": "{base}/img/merchant-1003.png",
                       "praise": "9", "attention": "4"}}
  ],
  "chatLogs": {
    "g-1001": [
      {"id": "20261212083005000000", "from": "u-2001", "name": "阿杰", "logo": "{base}/img/user-2001.png",
       "type": "text/plain", "time": "2026-12-12 08:30:05", "timestamp": "1765499405000", "identity": "4",
       "body": "今天的耶加雪菲很赞，推荐！"},
      {"id": "20261212090112000000", "from": "u-2002", "name": "Mia", "logo": "",
       "type": "image/*", "time": "2026-12-12 09:01:12", "timestamp": "1765501272000", "identity": "4",
       "fileUrl": "{base}/files/chat/latte-art.png", "fileName": "20261212090112000000"},
      {"id": "20261212092040000000", "from": "u-1002", "name": "王店长", "logo": "{base}/img/user-1002.png",
       "type": "text/plain", "time": "2026-12-12 09:20:40", "timestamp": "1765502440000", "identity": "1",
       "body": "连上店内WiFi领8折券 <满30可用> & 周末买一送一"},
      {"id": "20261212093318000000", "from": "u-2003", "name": "小林", "logo": "{base}/img/user-2003.png",
       "type": "audio/3gp", "time": "2026-12-12 09:33:18", "timestamp": "1765503198000", "identity": "3",
       "fileUrl": "{base}/files/chat/hello.amr", "fileName": "20261212093318000000", "duration": "4"},
      {"id": "20261212094502000000", "from": "u-1002", "name": "王店长", "logo": "{base}/img/user-1002.png",
       "type": "application/card", "time": "2026-12-12 09:45:02", "timestamp": "1765503902000", "identity": "1",
       "body": "王店长 0755-86000001"}
    ],
    "g-1002": [
      {"id": "20261212113000000000", "from": "u-2004", "name": "吃货小王", "logo": "",
       "type": "text/plain", "time": "2026-12-12 11:30:00", "timestamp": "1765510200000", "identity": "4",
       "body": "剁椒鱼头果然名不虚传"}
    ],
    "g-1003": []
  },
  "businessTickets": {
    "1001": [
      {"Id": "t1", "Title": "全场8折券", "PickedNum": "23", "Num": "100", "PreLimit": "1", "BTime": "{day-15}",
       "ETime": "{day+15}", "TemplateType": "1", "ReceiveObjectType": "0"},
      {"Id": "t2", "Title": "满30减5", "PickedNum": "8", "Num": "50", "PreLimit": "1", "BTime": "{day-15}",
       "ETime": "{day+15}", "TemplateType": "2", "ReceiveObjectType": "0"},
      {"Id": "t3", "Title": "周末买一送一", "PickedNum": "41", "Num": "200", "PreLimit": "1", "BTime": "{day-15}",
       "ETime": "{day+15}", "TemplateType": "3", "ReceiveObjectType": "0"}
    ],
    "1002": [
      {"Id": "t4", "Title": "午市套餐立减5元", "PickedNum": "5", "Num": "30", "PreLimit": "1", "BTime": "{day-15}",
       "ETime": "{day+15}", "TemplateType": "2", "ReceiveObjectType": "0"}
    ],
    "1004": [
      {"Id": "t5", "Title": "会员日满100减20", "PickedNum": "67", "Num": "300", "PreLimit": "1", "BTime": "{day-15}",
       "ETime": "{day+15}", "TemplateType": "2", "ReceiveObjectType": "0"}
    ]
  },
  "nearbyMerchants": [
    {"sid": "1001", "district": "南山区", "ctype": "2", "logo": "{base}/img/merchant-1001.png", "sname": "Velmo咖啡(科技园店)",
     "businessCircle": "科技园", "promotion": "连WiFi领8折券", "servicestar": "50", "categlory": "咖啡",
     "geo": "113.9432,22.5405", "valuation": "36", "target": "{base}/Store/Detail2/1001"},
    {"sid": "1002", "district": "南山区", "ctype": "1", "logo": "{base}/img/merchant-1002.png", "sname": "湘味小馆", "businessCircle": "科技园",
     "promotion": "午市套餐立减5元", "servicestar": "45", "categlory": "美食", "geo": "113.9451,22.5398",
     "valuation": "48", "target": "{base}/Store/Detail2/1002"},
    {"sid": "1003", "district": "南山区", "ctype": "3", "logo": "{base}/img/merchant-1003.png", "sname": "轻氧健身", "businessCircle": "深大",
     "promotion": "首次体验免费", "servicestar": "35", "categlory": "运动", "geo": "113.9380,22.5370",
     "valuation": "99", "target": "{base}/Store/Detail2/1003"},
    {"sid": "1004", "district": "南山区", "ctype": "4", "logo": "{base}/img/merchant-1004.png", "sname": "书香阁", "businessCircle": "海岸城",
     "promotion": "会员日满100减20", "servicestar": "40", "categlory": "休闲", "geo": "113.9360,22.5170",
     "valuation": "60", "target": "{base}/Store/Detail2/1004"},
    {"sid": "1005", "district": "福田区", "ctype": "2", "logo": "{base}/img/merchant-1005.png", "sname": "Velmo咖啡(福田店)",
     "businessCircle": "福田CBD", "promotion": "工作日早餐套餐9折", "servicestar": "45", "categlory": "咖啡",
     "geo": "114.0579,22.5431", "valuation": "38", "target": "{base}/Store/Detail2/1005"},
    {"sid": "1006", "district": "福田区", "ctype": "1", "logo": "{base}/img/merchant-1006.png", "sname": "粤海茶餐厅", "businessCircle": "会展中心",
     "promotion": "下午茶两人同行一人半价", "servicestar": "30", "categlory": "美食", "geo": "114.0602,22.5380",
     "valuation": "55", "target": "{base}/Store/Detail2/1006"},
    {"sid": "1007", "district": "南山区", "ctype": "1", "logo": "{base}/img/merchant-1007.png", "sname": "潮汕牛肉火锅", "businessCircle": "南油",
     "promotion": "鲜切牛肉拼盘8折", "servicestar": "45", "categlory": "美食", "geo": "113.9250,22.5120",
     "valuation": "88", "target": "{base}/Store/Detail2/1007"},
    {"sid": "1008", "district": "南山区", "ctype": "1", "logo": "{base}/img/merchant-1008.png", "sname": "渔港海鲜酒家", "businessCircle": "蛇口",
     "promotion": "晚市海鲜满200减30", "servicestar": "40", "categlory": "美食", "geo": "113.9160,22.4870",
     "valuation": "120", "target": "{base}/Store/Detail2/1008"},
    {"sid": "1009", "district": "南山区", "ctype": "1", "logo": "{base}/img/merchant-1009.png", "sname": "老广早茶", "businessCircle": "前海",
     "promotion": "早茶点心第二份半价", "servicestar": "50", "categlory": "美食", "geo": "113.8990,22.5330",
     "valuation": "65", "target": "{base}/Store/Detail2/1009"}
  ],
  "storeMarks": {
    "1001": {"recommend": 128, "haveDis": 1, "haveGif": 1},
    "1002": {"recommend": 56},
    "1003": {"recommend": 23, "haveGif": 1},
    "1004": {"recommend": 87, "haveDis": 1},
    "1005": {"recommend": 64, "haveDis": 1},
    "1006": {"recommend": 41},
    "1007": {"recommend": 72, "haveDis": 1},
    "1008": {"recommend": 35},
    "1009": {"recommend": 96, "haveDis": 1}
  },
  "storeCategories": [
    {"text": "美食", "target": "1"}, {"text": "咖啡", "target": "2"}, {"text": "全部", "target": "0"},
    {"text": "运动", "target": "3"}, {"text": "休闲", "target": "4"}
  ],
  "homeCategories": [
    {"id": "1", "logo": "{base}/img/cat-food.png", "text": "美食", "value": "1", "color": "FE6600", "target": "1", "sort": "1"},
    {"id": "2", "logo": "{base}/img/cat-chain.png", "text": "连锁", "value": "2", "color": "55B700", "target": "0", "sort": "2"},
    {"id": "3", "logo": "{base}/img/cat-hotel.png", "text": "酒店", "value": "3", "color": "3399FF", "target": "", "sort": "3"},
    {"id": "4", "logo": "{base}/img/cat-cinema.png", "text": "电影院", "value": "4", "color": "CC66CC", "target": "", "sort": "4"},
    {"id": "5", "logo": "{base}/img/cat-ktv.png", "text": "KTV", "value": "5", "color": "#FF9933", "target": "", "sort": "5"},
    {"id": "6", "logo": "{base}/img/cat-mall.png", "text": "商场", "value": "6", "color": "33AAAA", "target": "", "sort": "6"},
    {"id": "7", "logo": "{base}/img/cat-market.png", "text": "超市", "value": "7", "color": "", "target": "", "sort": "7"}
  ],
  "brands": [
    {"id": "c1", "logo": "", "text": "咖啡", "value": "c1", "color": "", "target": "", "sort": "1",
     "brandlist": [{"id": "b1", "name": "Velmo咖啡", "img": "{base}/img/brand-velmo.png"}]},
    {"id": "c2", "logo": "", "text": "美食", "value": "c2", "color": "", "target": "", "sort": "2",
     "brandlist": [{"id": "b2", "name": "湘味小馆", "img": "{base}/img/brand-xiangwei.png"},
                   {"id": "b3", "name": "粤海茶餐厅", "img": "{base}/img/brand-yuehai.png"}]},
    {"id": "c3", "logo": "", "text": "休闲", "value": "c3", "color": "", "target": "", "sort": "3",
     "brandlist": [{"id": "b4", "name": "书香阁", "img": "{base}/img/brand-shuxiang.png"}]}
  ],
  "brandStores": {"b1": ["1001"], "b2": ["1002"], "b3": ["1006"], "b4": ["1004"]},
  "filters": {
    "nears": [{"text": "500米", "target": "500"}, {"text": "1千米", "target": "1000"}, {"text": "3千米", "target": "3000"},
              {"text": "10千米", "target": "10000"}],
    "sorts": [{"text": "离我最近", "target": "distance"}, {"text": "人气最高", "target": "popular"}]
  },
  "pushMessages": [
    {"id": "3", "mid": "3", "idstr": "3", "title": "周末咖啡买一送一", "text": "本周六日到店，任意咖啡买一送一。",
     "created_at": "{made-1d2h}", "source": "Velmo咖啡(科技园店)", "cover_pic": "{base}/img/push-3.png",
     "geo": "22.5405,113.9432", "timestamp": "{stamp made-1d2h}", "client_readed": "0"},
    {"id": "2", "mid": "2", "idstr": "2", "title": "湘味小馆新品上市", "text": "剁椒鱼头限时尝鲜价。",
     "created_at": "{made-2d3h}", "source": "湘味小馆", "cover_pic": "{base}/img/push-2.png",
     "geo": "22.5398,113.9451", "timestamp": "{stamp made-2d3h}", "client_readed": "0"},
    {"id": "1", "mid": "1", "idstr": "1", "title": "欢迎使用Velmo", "text": "连上商户WiFi，优惠自动送到。",
     "created_at": "{made-3d1h}", "source": "Velmo", "cover_pic": "", "geo": "", "timestamp": "{stamp made-3d1h}",
     "client_readed": "1"}
  ],
  "sellerCategories": [
    {"id": "1", "name": "美食", "url": "", "color": "#FE6600", "isRss": "1", "pessColor": "#FFB380"},
    {"id": "2", "name": "咖啡", "url": "", "color": "#55B700", "isRss": "0", "pessColor": "#AADB80"},
    {"id": "3", "name": "运动", "url": "", "color": "#3399FF", "isRss": "0", "pessColor": "#99CCFF"}
  ],
  "commodities": [
    {"commodityinfo": "Velmo定制马克杯", "imgurl": "{base}/img/mug.png", "name": "马克杯", "score": "300", "title": "300墨币兑换"},
    {"commodityinfo": "任意门店咖啡一杯", "imgurl": "{base}/img/coffee.png", "name": "咖啡券", "score": "120", "title": "120墨币兑换"}
  ],
  "vouchers": [
    {"Id": "v1", "UId": "", "CodeID": "8800123", "UName": "", "VId": "t1", "VTitle": "全场8折券",
     "VContent": "到店消费全场8折", "Created": "{day-15 10:00:00}", "Updated": "{day-15 10:00:00}",
     "CStatus": "0", "BStatus": "0", "BId": "1001", "BName": "Velmo咖啡(科技园店)", "BLogo": "{base}/img/merchant-1001.png",
     "vc": {"vUrl": "{base}/Store/Coupon/", "ETime": "{day+15}", "Title": "全场8折券",
            "Denomination": "8折", "UseTime": "", "Remark": "每桌限用一张"}},
    {"Id": "v2", "UId": "", "CodeID": "8800124", "UName": "", "VId": "t2", "VTitle": "拿铁第二杯半价",
     "VContent": "同款拿铁第二杯半价", "Created": "{day-14 09:30:00}", "Updated": "{day-11 15:20:00}",
     "CStatus": "1", "BStatus": "0", "BId": "1001", "BName": "Velmo咖啡(科技园店)", "BLogo": "{base}/img/merchant-1001.png",
     "vc": {"vUrl": "{base}/Store/Coupon/", "ETime": "{day+15}", "Title": "拿铁第二杯半价",
            "Denomination": "5", "UseTime": "{day-11 15:20:00}", "Remark": ""}},
    {"Id": "v3", "UId": "", "CodeID": "8800098", "UName": "", "VId": "t9", "VTitle": "剁椒鱼头立减20元",
     "VContent": "满100元立减20元", "Created": "{day-76 12:00:00}", "Updated": "{day-76 12:00:00}",
     "CStatus": "0", "BStatus": "0", "BId": "1002", "BName": "湘味小馆", "BLogo": "{base}/img/merchant-1002.png",
     "vc": {"vUrl": "{base}/Store/Coupon/", "ETime": "{day-16}", "Title": "剁椒鱼头立减20元",
            "Denomination": "20", "UseTime": "", "Remark": "周末通用"}}
  ],
  "merchantFacts": {
    "1001": {"TradeTypeName": "咖啡", "StoreStar": "45"},
    "1002": {"TradeTypeName": "湘菜", "StoreStar": "40"},
    "1003": {"TradeTypeName": "健身", "StoreStar": "35"}
  },
  "accounts": [
    {"phone": "13800000000", "password": "velmo2026", "userId": "u-1001", "nickName": "小维"}
  ],
  "scale": {"mac": "8CDE521A037F", "owner": "u-1001", "height": "172", "weight": "65.5", "bodyFat": "18.2",
            "sex": "1", "birthday": "1990-05-01", "targetWeight": "63",
            "history": [
              {"daysAgo": 0, "weight": "65.5", "bodyFat": "18.2"}, {"daysAgo": 1, "weight": "65.8", "bodyFat": "18.3"},
              {"daysAgo": 2, "weight": "66.0", "bodyFat": "18.4"}, {"daysAgo": 4, "weight": "66.3", "bodyFat": "18.5"},
              {"daysAgo": 6, "weight": "66.1", "bodyFat": "18.5"}, {"daysAgo": 9, "weight": "66.8", "bodyFat": "18.7"},
              {"daysAgo": 13, "weight": "67.0", "bodyFat": "18.8"}, {"daysAgo": 20, "weight": "67.4", "bodyFat": "19.0"},
              {"daysAgo": 27, "weight": "67.9", "bodyFat": "19.2"}, {"daysAgo": 45, "weight": "68.5", "bodyFat": "19.5"},
              {"daysAgo": 80, "weight": "69.2", "bodyFat": "19.8"}, {"daysAgo": 120, "weight": "70.1", "bodyFat": "20.2"},
              {"daysAgo": 200, "weight": "71.0", "bodyFat": "20.6"}, {"daysAgo": 300, "weight": "71.8", "bodyFat": "21.0"}
            ]},
  "config": {"msg": "ok", "interval": 120, "messagedetailpage": "{base}/msg/details/{msgid}",
             "sharepage": "{base}/msg/shared/{msgid}", "redirectpage": "{base}/app/bindingcheck"}
})json";

// The day the world's room history is written on ("time" of its "chatLogs"), in the zone the world's times are
// written in: China's, where its stores are.
constexpr const char* kHistoryDay = "2026-12-12";
// historyStamp reads and writes the chat logs' times, the history day and today all in this zone,
// not the phone's.
constexpr const char* kWorldTimeZone = "Asia/Shanghai";

}  // namespace

// Works in whole days: the shift is today's midnight less kHistoryDaysBeforeNow days, minus the
// history day's midnight, added to the written time, so the time of day stays as written. If today
// is ten days after the history day and kHistoryDaysBeforeNow is 2, the shift is eight days, and
// an entry written at 08:30:05 on the history day reads 08:30:05 two days ago. The formatters are
// built anew on each call.
DemoData::HistoryStamp DemoData::historyStamp(const platform::Json& entry) {
  const platform::intl::DateFormatter time("yyyy-MM-dd HH:mm:ss", "en_US_POSIX", kWorldTimeZone);
  const platform::intl::DateFormatter day("yyyy-MM-dd", "en_US_POSIX", kWorldTimeZone);
  // Until every parse below succeeds, the stamp is the entry's own text (empty when it has no
  // "time") with 0 milliseconds, and that is what any failed parse returns.
  HistoryStamp stamp{entry.value("time", ""), 0};
  const auto written = time.dateFromString(stamp.time);
  const auto historyDay = day.dateFromString(kHistoryDay);
  // Writing now as a day and reading it back drops the time of day, leaving today's midnight in
  // the world's zone.
  const auto today = day.dateFromString(day.stringFromDate(platform::currentWallTime()));
  if (!written || !historyDay || !today) return stamp;
  // China keeps no summer time: the days between two midnights are whole.
  const auto moved = (*today - std::chrono::days(kHistoryDaysBeforeNow)) - *historyDay;
  const platform::WallTime said = *written + moved;
  stamp.time = time.stringFromDate(said);
  // The moved moment counted in milliseconds from the WallTime clock's epoch, the same moment the
  // moved text names.
  stamp.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(said.time_since_epoch()).count();
  return stamp;
}

const platform::Json& DemoData::world() {
  // A function-local static: parsed on the first call only, the language making that first
  // initialization happen once even when threads call together; every later call returns the same
  // value.
  static const platform::Json world = platform::Json::parse(kWorld);
  return world;
}

// Walks strings, arrays and objects alike, so every string at any depth is rewritten; numbers,
// booleans and null are left alone.
void DemoData::fillInBase(platform::Json& value, std::string_view base) {
  static constexpr std::string_view kBase = "{base}";
  if (value.is_string()) {
    std::string& text = value.get_ref<std::string&>();
    // The next search starts just past the inserted address, so an address that itself contains
    // "{base}" is never found again and cannot loop; with base "B", "{base}/x{base}" becomes
    // "B/xB".
    for (size_t at = text.find(kBase); at != std::string::npos; at = text.find(kBase, at + base.size())) {
      text.replace(at, kBase.size(), base);
    }
  } else if (value.is_structured()) {
    for (auto& item : value) fillInBase(item, base);
  }
}

namespace {

// A whole number at the front of `text`, taken off it; none when it starts with no digit or has more than five.
std::optional<int> takeNumber(std::string_view& text) {
  // Looks at up to six characters so that a sixth digit can be seen and refused: "15 10:00:00"
  // gives 15 and leaves " 10:00:00", while "123456" gives none. Five digits at most keep the
  // number at 99999, well inside int, and on none the text is left unchanged.
  size_t digits = 0;
  int number = 0;
  while (digits < text.size() && digits < 6 && text[digits] >= '0' && text[digits] <= '9') {
    number = number * 10 + (text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits > 5) return std::nullopt;
  text.remove_prefix(digits);
  return number;
}

// "1d2h30m": the span it names; none for anything else.
std::optional<std::chrono::minutes> spanOf(std::string_view text) {
  // Each piece is a number followed by one unit, summed in minutes: "1d2h" is 24*60 + 2*60 = 1560
  // minutes. Units may repeat and come in any order ("30m1d" is accepted); a number with no unit
  // after it, an unknown unit, or empty text gives none.
  std::chrono::minutes span{0};
  if (text.empty()) return std::nullopt;
  while (!text.empty()) {
    const auto number = takeNumber(text);
    if (!number || text.empty()) return std::nullopt;
    const char unit = text.front();
    text.remove_prefix(1);
    if (unit == 'd') {
      // 24 times 99999 is under 2.4 million, so the int product cannot overflow.
      span += std::chrono::hours(24 * *number);
    } else if (unit == 'h') {
      span += std::chrono::hours(*number);
    } else if (unit == 'm') {
      span += std::chrono::minutes(*number);
    } else {
      return std::nullopt;
    }
  }
  return span;
}

// The date a text of the world names, as fillInDates writes it; none for a text that names none.
std::optional<std::string> datedText(std::string_view text, platform::WallTime made, const PhoneDates& dates) {
  // Only a string that is wholly one placeholder, braces included, is dated, so "{base}/..." and
  // any text around a brace pair are never touched.
  if (text.size() < 3 || text.front() != '{' || text.back() != '}') return std::nullopt;
  std::string_view inner = text.substr(1, text.size() - 2);
  constexpr std::string_view kStamp = "stamp ";
  constexpr std::string_view kMade = "made-";
  constexpr std::string_view kDay = "day";
  // The "stamp " prefix is taken only before "made-": "{stamp day-1}" is refused below.
  const bool stamp = inner.starts_with(kStamp);
  if (stamp) inner.remove_prefix(kStamp.size());
  if (inner.starts_with(kMade)) {
    const auto span = spanOf(inner.substr(kMade.size()));
    if (!span) return std::nullopt;
    // With "{stamp made-1d2h}", moment is 26 hours before `made` and the result is its
    // milliseconds as decimal text; without "stamp " it is that moment as dates.time writes it.
    const platform::WallTime moment = made - *span;
    return stamp ? std::to_string(millisecondsOf(moment)) : dates.time(moment);
  }
  // Needs a sign and at least one digit after "day", so "{day}" and "{day-}" give none.
  if (stamp || !inner.starts_with(kDay) || inner.size() < kDay.size() + 2) return std::nullopt;
  inner.remove_prefix(kDay.size());
  const char sign = inner.front();
  if (sign != '-' && sign != '+') return std::nullopt;
  inner.remove_prefix(1);
  const auto number = takeNumber(inner);
  if (!number) return std::nullopt;
  // daysBefore counts back: "day-15" is 15, and "day+15" is -15, a day after `made`.
  const int daysBefore = sign == '-' ? *number : -*number;
  // Nothing after the number gives the bare day, as dates.day writes it.
  if (inner.empty()) return dates.day(made, daysBefore);
  // Otherwise exactly one space and a time of day must follow: "{day-15 10:00:00}" asks
  // dates.dayAt for 10:00:00 on the day 15 before `made`, and a time it cannot read leaves the
  // text as it was.
  if (inner.front() != ' ') return std::nullopt;
  const auto moment = dates.dayAt(made, daysBefore, inner.substr(1));
  if (!moment) return std::nullopt;
  return dates.time(*moment);
}

// Replaces a string only when datedText names a date for it, so strings that merely look braced
// stay unchanged; arrays and objects are walked to every depth.
void fillInDatesWith(platform::Json& value, platform::WallTime made, const PhoneDates& dates) {
  if (value.is_string()) {
    if (auto dated = datedText(value.get_ref<const std::string&>(), made, dates)) value = std::move(*dated);
  } else if (value.is_structured()) {
    for (auto& item : value) fillInDatesWith(item, made, dates);
  }
}

}  // namespace

// `made` is the moment every placeholder counts from, and `timeZone` goes to the one PhoneDates
// that writes each date.
void DemoData::fillInDates(platform::Json& value, platform::WallTime made, const std::string& timeZone) {
  // One zone's formatters for all the world's dates: built for each date, they cost the launch several times what
  // the dates themselves do.
  fillInDatesWith(value, made, PhoneDates(timeZone));
}

// Missing fields come out as empty strings through value's default, and `room` becomes the
// conversation id whatever the entry holds.
std::string DemoData::roomMessageEnvelope(const platform::Json& entry, const std::string& room) {
  DBMessageModel message;
  message.msgId = entry.value("id", "");
  message.senderId = entry.value("from", "");
  message.convId = room;
  message.msgType = entry.value("type", "");
  message.senderLogo = entry.value("logo", "");
  message.senderName = entry.value("name", "");
  // Only the moved text of historyStamp is kept here; its milliseconds are not.
  message.sendTime = historyStamp(entry).time;
  message.identity = entry.value("identity", "");
  // Set only when present, so an entry without "body" keeps whatever msgBody a new DBMessageModel
  // starts with.
  if (entry.contains("body")) message.msgBody = entry.value("body", "");
  // The file link fills both the image and the voice field whatever the entry's type; an entry
  // without "fileUrl" leaves both empty.
  message.imageUrl = message.voiceUrl = entry.value("fileUrl", "");
  message.fileName = entry.value("fileName", "");
  message.voiceDuration = entry.value("duration", "");
  // The result is the text ChatMessageEnvelope::getFinalMessage makes of this model.
  return ChatMessageEnvelope::getFinalMessage(message);
}

}  // namespace devserver
