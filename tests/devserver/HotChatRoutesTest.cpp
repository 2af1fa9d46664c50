// Hot-chat discovery at the development server: the categories, and a category's demo rooms nearest first in
// pages, as the discovery screen asks for them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/network/HttpServiceWrapper.h"
#include "core/network/RequestTypes.h"
#include "devserver/RoutesTest.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpResult.h"
#include "platform/settings/Settings.h"
#include "support/TestProcess.h"

using platform::Json;

namespace {

// Fixture for the hot-chat routes, asking through the inherited send and reading rooms back by
// name.
class HotChatRoutesTest : public velmo_test::DevServerRoutesTest {
 protected:
  // Asks for one page of a category's rooms seen from one fixed position, so the distances
  // expected below, such as "661m", depend on these coordinates.
  Json rooms(const std::string& category, int pageNo, int pageSize) {
    return send(kRequestTypeGetHotChatList, {{"type", category},
                                             {"pageNo", pageNo},
                                             {"pageSize", pageSize},
                                             {"longitude", "113.9380"},
                                             {"latitude", "22.5370"}});
  }
  // Room names in reply order; a reply without "dtoList" gives an empty list, so a refused request
  // reads as no rooms.
  static std::vector<std::string> names(const Json& reply) {
    std::vector<std::string> found;
    for (const auto& room : reply.value("dtoList", Json::array())) found.push_back(room.value("groupName", ""));
    return found;
  }
};

TEST_F(HotChatRoutesTest, TheCategoriesAndEachCategorysRoomsNearestFirstInPages) {
  const Json types = send(kRequestTypeGetHotChatType, Json::object());
  EXPECT_EQ(types["errorCount"], "0");
  EXPECT_EQ(types["list"],
            Json::parse(R"([{"id":"1","name":"美食"},{"id":"2","name":"咖啡"},{"id":"3","name":"运动"}])"));

  // Category "0" lists rooms of every category, three in all, nearest first.
  const Json all = rooms("0", 1, 20);
  EXPECT_EQ(all["count"], 3);
  EXPECT_EQ(names(all), (std::vector<std::string>{"轻氧健身", "Velmo咖啡(科技园店)", "湘味小馆"}));
  // The cafe is second by distance, hence index 1.
  const Json& cafe = all["dtoList"][1];
  EXPECT_EQ(cafe["groupId"], "g-1001");
  EXPECT_EQ(cafe["distance"], "661m");
  EXPECT_EQ(cafe["peopleNum"], "36");
  EXPECT_EQ(cafe["chatType"], "2");
  EXPECT_EQ(cafe["chatTypeName"], "咖啡");
  EXPECT_EQ(cafe["haveCoupon"], "1");

  EXPECT_EQ(names(rooms("1", 1, 20)), std::vector<std::string>{"湘味小馆"});
  EXPECT_EQ(rooms("1", 1, 20)["count"], 1);
  // Page 2 of size 2 holds only the third room, while count stays the total of 3, not the page's
  // length.
  const Json second = rooms("0", 2, 2);
  EXPECT_EQ(second["count"], 3);
  EXPECT_EQ(second["pageNo"], 2);
  EXPECT_EQ(names(second), std::vector<std::string>{"湘味小馆"});
  // 999999999 pages of 100 put the first room asked for past the range of a 32-bit int.
  EXPECT_TRUE(names(rooms("0", 999999999, 100)).empty()) << "far past the last page";
  EXPECT_TRUE(names(rooms("9", 1, 20)).empty()) << "a category without rooms";
  // An empty category is refused with an error count of "1", while an unknown one such as "9"
  // answers an empty list.
  EXPECT_EQ(rooms("", 1, 20)["errorCount"], "1");
}

}  // namespace
