// The contacts match of a real address book, sent as the app sends it (a signed form of every number, ";" between
// them): a book of 10,000 numbers, about 140 KB as the app writes them, is read whole and answered with the users
// among them, wherever they stand in it; a book past what a form may hold is refused rather than read in part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/network/RequestTypes.h"
#include "devserver/RoutesTest.h"
#include "platform/json/Json.h"

using platform::Json;

namespace {

class ContactsMatchTest : public velmo_test::DevServerRoutesTest {};

// `count` numbers no user has, with the demo world's 李雷 and 王芳 and the demo account at the given places.
std::string addressBook(size_t count, std::vector<std::pair<size_t, std::string>> known) {
  std::string list;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) list += ';';
    std::string number = std::to_string(13600000000 + i);
    for (const auto& [at, phone] : known) {
      if (at == i) number = phone;
    }
    list += number;
  }
  return list;
}

TEST_F(ContactsMatchTest, AnAddressBookOfThousandsIsMatchedWholeAsTheAppSendsIt) {
  logIn();
  struct Case {
    const char* name;
    size_t numbers;
    bool answered;
  };
  for (const auto& c : {Case{"a book of 1,000", 1000, true}, Case{"a book of 10,000", 10000, true},
                        Case{"a book of 12,000, past what a form may hold", 12000, false}}) {
    SCOPED_TRACE(c.name);
    const std::string list =
        addressBook(c.numbers, {{0, "13900000107"}, {c.numbers / 2, "13800000000"}, {c.numbers - 1, "13900000101"}});
    const Json matched = send(kRequestTypeGetFriendByPhone, Json{{"phoneList", list}});
    if (!c.answered) {
      EXPECT_TRUE(matched.is_null()) << matched.dump().substr(0, 200);
      continue;
    }
    ASSERT_TRUE(matched.is_object()) << matched.dump().substr(0, 200);
    EXPECT_EQ(matched.value("errorCount", ""), "0");
    std::vector<std::string> ids;
    for (const auto& user : matched["friendInfoByPhoneDtos"]) ids.push_back(user.value("id", "?"));
    EXPECT_EQ(ids, (std::vector<std::string>{"u-3001", "u-3007", "u-1001"}));
  }
}

}  // namespace
