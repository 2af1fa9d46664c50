// What each field the development server keeps may hold, where a request brings it and at the next run: hostile
// fields refused where they enter, so that the person's own account and friends are there at the next launch; no
// reply made unanswerable by a text that is not UTF-8; and each kept file, filled to its bound by the routes, read
// back whole by the next run, with the readers' own bounds just past what the writers write.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/network/HttpServiceWrapper.h"
#include "core/network/RequestTypes.h"
#include "core/session/AppDataService.h"
#include "devserver/DemoData.h"
#include "devserver/DevServer.h"
#include "devserver/KeptRuns.h"
#include "devserver/TestCodes.h"
#include "platform/fs/FileManager.h"
#include "platform/im/ImConversationRecord.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/settings/Settings.h"
#include "support/RouterSignature.h"

using platform::Json;

namespace {

using velmo_test::keptConversation;
using velmo_test::keptHash;
using velmo_test::keptMessage;
using Action = devserver::DevServer::FriendAction;

// Four bytes a character: the most each character the app lets a person type can take.
std::string emoji(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += "\xF0\x9F\x98\x80";
  return text;
}

class KeptFieldsTest : public velmo_test::KeptRunsTest {
 protected:
  // A router request as any process on the machine can send it: the app's signed fields in a multipart body, the
  // kind with the largest bound, beside a small file. The refusal's words; empty for a success.
  std::string posted(std::string_view type, const Json& fields) {
    const auto file = app.container() / "picture.jpg";
    EXPECT_TRUE(platform::fs::writeFileAtomically(file, "\xFF\xD8 a picture"));
    std::optional<ResultModel> result;
    HttpServiceWrapper::instance().uploadFile("file", file.string(), fields, type,
                                              [&](bool, const ResultModel& r) { result = r; });
    EXPECT_TRUE(app.runUntil([&] { return result.has_value(); }));
    if (!result) return "(no answer)";
    return result->code == 0 ? std::string() : result->message;
  }
  // Logs the account in through the router and keeps its token for the requests that follow.
  void logInAs(const std::string& phone, const std::string& password) {
    const Json reply = login(phone, password);
    ASSERT_EQ(refusal(reply), "") << phone;
    AppDataService::instance().saveToken(reply.value("token", ""));
  }
  Json keptFile(const char* name) {
    auto kept = platform::parseJson(platform::fs::readFile(data / name).value_or(""));
    return kept && kept->is_object() ? *kept : Json::object();
  }
  bool anythingSetAside() {
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
      if (entry.path().extension() == ".damaged") return true;
    }
    return false;
  }
  // The remark the asker gave that friend; none when the friend is not on the asker's list.
  std::optional<std::string> remarkOf(const std::string& friendId) {
    const Json friends = send(kRequestTypeGetFriendList, Json::object());
    if (!friends.is_object()) return "(no answer)";
    for (const auto& user : friends.value("userInfoList", Json::array())) {
      if (user.value("userId", "") == friendId) return user.value("remark", "");
    }
    return std::nullopt;
  }
};

// Two registrations with numbers of 2.2 MB had made the accounts' file pass what its reader takes, so the next
// launch set it aside with every account a person made; a remark of bytes that are not UTF-8 was kept within its
// bound and written three times as long, and the next launch dropped the friendship. Refused where they enter, the
// person's account, new password and friend are there at the next run.
TEST_F(KeptFieldsTest, HostileFieldsAreRefusedWhereTheyEnterAndThePersonsAccountAndFriendOutliveThem) {
  nextRun();
  const Json registered = registerAs("13900000001", "新朋友", "secret1");
  ASSERT_EQ(refusal(registered), "");
  const std::string person = registered.value("userId", "");
  ASSERT_EQ(server->actOnFriendship(person, "u-1001", Action::Ask), std::nullopt);
  ASSERT_EQ(server->actOnFriendship("u-1001", person, Action::Accept), std::nullopt);
  logInAs("13800000000", "velmo2026");
  const std::string remark = emoji(10);
  ASSERT_EQ(refusal(send(kRequestTypeUpdateFriendMark, {{"friendId", "u-3001"}, {"remark", remark}})), "");

  // What the app never sends, as an upload: the flow of a registration with numbers of 2.2 MB.
  for (const char digit : {'1', '2'}) {
    const std::string huge(2200000, digit);
    SCOPED_TRACE(digit);
    EXPECT_EQ(
        posted(kRequestTypeGetSMSCode, {{"userPhone", huge}, {"type", "1"}, {"areaNo", "86"}, {"verifyType", "0"}}),
        "请输入正确的手机号码");
    EXPECT_EQ(
        posted(kRequestTypeValidateSMSCode, {{"userPhone", huge}, {"type", "1"}, {"code", velmo_test::kTestCode}}),
        "验证码错误");
    EXPECT_EQ(
        posted(kRequestTypeRegister, {{"phone", huge}, {"pwd", "secret9"}, {"nickName", "洪水"}, {"isLogin", "1"}}),
        "请输入正确的手机号码");
  }
  // A phone number is a mainland mobile number, as the app's own screens take it.
  for (const char* phone :
       {"1390000000", "139000000012", "12900000001", "1390000000x", "+8613900000001", "13900000001\n",
        "\xEF\xBC\x91\xEF\xBC\x93\xEF\xBC\x99"
        "00000001"}) {
    EXPECT_EQ(refusal(send(kRequestTypeGetSMSCode,
                           {{"userPhone", phone}, {"type", "1"}, {"areaNo", "86"}, {"verifyType", "0"}})),
              "请输入正确的手机号码")
        << phone;
  }
  EXPECT_EQ(refusal(send(kRequestTypeUpdateFriendMark, {{"friendId", "u-3001"}, {"remark", std::string(20, '\xFF')}})),
            "内容包含无效字符");
  EXPECT_EQ(remarkOf("u-3001"), remark);
  ASSERT_EQ(refusal(resetPassword("13900000001", "secret2")), "");

  nextRun();
  EXPECT_FALSE(anythingSetAside());
  const Json again = login("13900000001", "secret2");
  EXPECT_EQ(refusal(again), "");
  EXPECT_EQ(again.value("userId", ""), person);
  logInAs("13800000000", "velmo2026");
  EXPECT_EQ(remarkOf("u-3001"), remark) << "the friendship and its remark are kept";
  for (const auto& user : server->users()) EXPECT_LE(user.phone.size(), 11u) << user.userId;
  EXPECT_EQ(server->actOnFriendship(person, "u-1001", Action::End), std::nullopt) << "the person's friend is kept";
}

// A nickname of bytes that are not UTF-8 was answered "资料已更新", and then the demo login, the profile and the
// searches by phone (the last two without a login) answered an empty 500 for the rest of the run: such text is
// refused where it enters, and a reply that carries text of a request that is not UTF-8 still goes out.
TEST_F(KeptFieldsTest, TextThatIsNotUtf8IsRefusedWhereItEntersAndNoReplyIsMadeUnanswerableByIt) {
  nextRun();
  logInAs("13800000000", "velmo2026");
  const std::pair<Json, std::string> edits[] = {
      {{{"nickName", std::string(10, '\xFF')}}, "内容包含无效字符"},
      {{{"introduction", "好\xC0"}}, "内容包含无效字符"},
      {{{"area", "\xED\xA0\x80"}}, "内容包含无效字符"},  // a surrogate's three bytes
      {{{"birth", "1990-01-0\xE4\xB8"}}, "内容包含无效字符"},
      {{{"nickName", emoji(8)}}, ""},
      {{{"nickName", emoji(8) + "n"}}, "昵称不合法"},
  };
  for (const auto& [fields, words] : edits) {
    EXPECT_EQ(refusal(send(kRequestTypeUpdateUserInfo, fields)), words) << platform::dumpJson(fields);
  }
  const Json loggedIn = login("13800000000", "velmo2026");
  ASSERT_TRUE(loggedIn.is_object()) << "the login has a JSON answer";
  EXPECT_EQ(loggedIn["dbUserInfo"].value("nickName", ""), emoji(8));
  EXPECT_EQ(send(kRequestTypeGetUserInfo, Json::object())["userInfo"].value("nickName", ""), emoji(8));
  AppDataService::instance().setToken(std::nullopt);
  EXPECT_EQ(send(kRequestTypeFindFriendByPhone, {{"phone", "13800000000"}})["friendInfoDtos"][0].value("nickName", ""),
            emoji(8));
  EXPECT_EQ(send(kRequestTypeGetFriendByPhone, {{"phoneList", "13800000000"}})["friendInfoByPhoneDtos"][0].value(
                "nickName", ""),
            emoji(8));

  // The router names an unknown method in its refusal: one that is not UTF-8 is named with U+FFFD.
  auto& settings = platform::Settings::shared();
  velmo_test::Fields fields = {{"appKey", settings.value("API_APP_KEY")}, {"method", "tarka.velmo.\xFF"}};
  fields.emplace_back("sign", velmo_test::signFor(fields, settings.value("ROUTER_SIGNING_SECRET")));
  httplib::Params form(fields.begin(), fields.end());
  httplib::Client client("127.0.0.1", server->port());
  const auto answer = client.Post("/forward/api/rest/router", form);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  const auto reply = platform::parseJson(answer->body);
  ASSERT_TRUE(reply) << answer->body;
  EXPECT_EQ(refusal(*reply), "未知的接口: tarka.velmo.\xEF\xBF\xBD");
}

// The accounts' file with as many accounts as the server keeps, every edited field at its bound: the routes make the
// last account and refuse the next, and the next run reads every one back; an account past the bound in the file is
// left out.
TEST_F(KeptFieldsTest, TheAccountsFileFilledToItsBoundIsReadBackWholeAndNoAccountPastIt) {
  nextRun();
  const Json first = registerAs("13900000001", emoji(8).c_str(), "secret1");
  ASSERT_EQ(refusal(first), "");
  AppDataService::instance().saveToken(first.value("token", ""));
  const Json atBounds = {{"introduction", emoji(30)}, {"gender", emoji(16)}, {"birth", emoji(16)}, {"area", emoji(16)}};
  ASSERT_EQ(refusal(send(kRequestTypeUpdateUserInfo, atBounds)), "");
  server.reset();

  // As many accounts as that one, each under a number and id of its own, up to one short of the bound of 1,000
  // with the demo account.
  Json file = keptFile("profiles.json");
  ASSERT_EQ(file.size(), 2u);
  const Json made = file["13900000001"];
  const auto phone = [](int i) { return "1390001" + std::to_string(1000 + i); };
  for (int i = 0; i < 997; ++i) {
    Json entry = made;
    entry["userId"] = "u-" + std::to_string(6000 + i);
    file[phone(i)] = std::move(entry);
  }
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "profiles.json", file.dump(2)));
  nextRun();
  EXPECT_EQ(refusal(registerAs("13900000002", emoji(8).c_str(), "secret2")), "");
  EXPECT_EQ(refusal(registerAs("13900000003", emoji(8).c_str(), "secret3")), "注册人数已满");

  const auto registeredAccounts = [&] {
    size_t count = 0;
    for (const auto& user : server->users()) count += user.nickName == emoji(8) ? 1 : 0;
    return count;
  };
  nextRun();
  EXPECT_FALSE(anythingSetAside());
  EXPECT_EQ(registeredAccounts(), 999u);
  EXPECT_EQ(refusal(login("13900000002", "secret2")), "");
  const Json profile = login(phone(996), "secret1")["dbUserInfo"];
  for (const char* key : {"introduction", "birth", "area", "gender"}) {
    EXPECT_EQ(profile.value(key, ""), atBounds[key]) << key;
  }

  // One more account written in by hand is one past the bound.
  server.reset();
  file = keptFile("profiles.json");
  ASSERT_EQ(file.size(), 1000u);
  Json extra = made;
  extra["userId"] = "u-6999";
  file["13900019999"] = std::move(extra);
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "profiles.json", file.dump(2)));
  nextRun();
  EXPECT_EQ(registeredAccounts(), 999u);
  EXPECT_EQ(refusal(login("13900019999", "secret1")), "手机号或密码错误");
  EXPECT_EQ(nameOf("u-6999"), "(nobody)");
}

// Each edited field is read back up to the bound its route takes it at, and left out just past it: the shipped
// account keeps what it shipped with, and no registered account is made with a nickname past its bound.
TEST_F(KeptFieldsTest, EachKeptProfileFieldIsReadUpToItsBoundAndLeftOutPastIt) {
  const std::pair<const char*, size_t> bounds[] = {
      {"nickName", 32}, {"introduction", 120}, {"gender", 64}, {"birth", 64}, {"area", 64}};
  Json past = Json::object();
  Json at = {{"userId", "u-7051"}, {"password", keptHash("secret1", 1)}};
  for (const auto& [key, bound] : bounds) {
    past[key] = std::string(bound + 1, key[0]);
    at[key] = std::string(bound, key[0]);
  }
  Json pastNickName = at;
  pastNickName["userId"] = "u-7052";
  pastNickName["nickName"] = past["nickName"];
  ASSERT_TRUE(platform::fs::writeFileAtomically(
      data / "profiles.json", Json{{"13800000000", past}, {"13900000051", at}, {"13900000052", pastNickName}}.dump(2)));
  nextRun();
  const Json shipped = login("13800000000", "velmo2026")["dbUserInfo"];
  EXPECT_EQ(shipped.value("nickName", ""), "小维");
  EXPECT_EQ(shipped.value("gender", ""), "1");
  EXPECT_EQ(shipped.value("area", ""), "深圳");
  EXPECT_FALSE(shipped.contains("introduction"));
  EXPECT_FALSE(shipped.contains("birth"));
  const Json kept = login("13900000051", "secret1")["dbUserInfo"];
  for (const auto& [key, bound] : bounds) EXPECT_EQ(kept.value(key, ""), at[key]) << key;
  EXPECT_EQ(refusal(login("13900000052", "secret1")), "手机号或密码错误");
}

// A kept avatar is served at the next launch up to the bound of an upload, and one just past it is not taken.
TEST_F(KeptFieldsTest, AKeptAvatarIsTakenUpToItsBoundAndNotJustPastIt) {
  constexpr size_t kBound = size_t{2} << 20;
  for (const size_t size : {kBound, kBound + 1}) {
    SCOPED_TRACE(size);
    server.reset();
    std::filesystem::remove_all(data);
    const std::string picture = "\xFF\xD8" + std::string(size - 2, 'p');
    ASSERT_TRUE(platform::fs::writeFileAtomically(
        data / "profiles.json", Json{{"13800000000", {{"userId", "u-1001"}, {"nickName", "小维"}}}}.dump()));
    ASSERT_TRUE(platform::fs::writeFileAtomically(data / "avatar-u-1001.jpg", picture));
    nextRun();
    const std::string logo = login("13800000000", "velmo2026")["dbUserInfo"].value("logo", "");
    httplib::Client client("127.0.0.1", server->port());
    const auto served = client.Get("/avatar/u-1001/1.jpg");
    ASSERT_TRUE(served);
    if (size <= kBound) {
      EXPECT_EQ(logo, server->baseUrl() + "/avatar/u-1001/1.jpg");
      EXPECT_EQ(served->status, 200);
      EXPECT_EQ(served->body, picture);
    } else {
      EXPECT_EQ(logo, "");
      EXPECT_EQ(served->status, 404);
    }
  }
}

// The friends' file filled by the routes up to what its reader takes: the request that would pass it is refused
// and changes nothing, neither in the file nor in what the running server answers (nor does an answer or a remark
// refused so), and the next run reads back every request kept.
TEST_F(KeptFieldsTest, TheFriendsFileFilledToItsBoundIsReadBackWhole) {
  constexpr size_t kBound = size_t{4} << 20;
  // Accounts with the longest ids the server keeps, so that fewer requests fill the file.
  constexpr int kUsers = 160;
  const auto id = [](int i) { return "u-" + std::string(58, 'x') + std::to_string(1000 + i); };
  Json profiles = Json::object();
  const Json hash = keptHash("secret1", 1);
  for (int i = 0; i < kUsers; ++i) {
    profiles["1390002" + std::to_string(1000 + i)] = {{"userId", id(i)}, {"nickName", "用户"}, {"password", hash}};
  }
  // Requests between them, as the server writes them, to just short of the bound: room for one or two of the
  // demo account's. The demo account keeps its friends, without remarks.
  Json demoFriends = Json::array();
  for (const char* friendId : {"u-3001", "u-3002", "u-3003", "u-3004", "u-3005", "u-3006"}) {
    demoFriends.push_back({{"remark", ""}, {"userId", friendId}});
  }
  const auto written = [&demoFriends](const Json& requests) {
    return Json{{"friendLists", {{"u-1001", demoFriends}}}, {"friendRequests", requests}}.dump(2);
  };
  const Json one = {{"from", id(0)}, {"to", id(1)}};
  const size_t perRequest = written(Json::array({one, one})).size() - written(Json::array({one})).size();
  const size_t perAsked =
      written(Json::array({one, {{"from", "u-1001"}, {"to", id(1)}}})).size() - written(Json::array({one})).size();
  const size_t room = kBound - written(Json::array()).size() - perAsked;
  Json requests = Json::array();
  for (int from = 0; from < kUsers && (requests.size() + 1) * perRequest <= room; ++from) {
    for (int to = 0; to < kUsers && (requests.size() + 1) * perRequest <= room; ++to) {
      if (from != to) requests.push_back({{"from", id(from)}, {"to", id(to)}});
    }
  }
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "profiles.json", profiles.dump()));
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "friends.json", written(requests)));
  nextRun();
  logInAs("13800000000", "velmo2026");
  int asked = 0;
  std::string words;
  std::optional<std::string> before;
  for (; asked < 20 && words.empty(); ++asked) {
    before = platform::fs::readFile(data / "friends.json");
    words = refusal(send(kRequestTypeAddFriend, {{"friendId", id(asked)}, {"friendResource", "0"}, {"remark", ""}}));
  }
  EXPECT_EQ(words, "服务器存储已满");
  const int taken = asked - 1;
  EXPECT_GE(taken, 1) << "the routes filled the file up to the bound";
  EXPECT_TRUE(platform::fs::readFile(data / "friends.json") == before) << "the refused request changed nothing";
  ASSERT_TRUE(before);
  EXPECT_LE(before->size(), kBound);
  EXPECT_GT(before->size() + perAsked, kBound);
  EXPECT_EQ(server->actOnFriendship(id(taken), "u-1001", Action::Accept), "好友请求不存在")
      << "the refused request was not opened";

  // What the running server answers after a refused change is what it answered before: an answer that would make
  // two friends (two lists grow, a request goes) leaves them strangers and the request open; a remark that would
  // grow a list leaves the remark as it was.
  const auto isFriend = [&](const std::string& other) {
    return send(kRequestTypeFindUserById, {{"queryUserId", other}})
        .value("friendInfoDto", Json::object())
        .value("isFriend", "");
  };
  EXPECT_EQ(server->actOnFriendship(id(taken - 1), "u-1001", Action::Accept), "服务器存储已满");
  EXPECT_EQ(isFriend(id(taken - 1)), "0");
  EXPECT_EQ(server->actOnFriendship(id(taken - 1), "u-1001", Action::Accept), "服务器存储已满")
      << "the request is still open";
  bool remarkRefused = false;
  for (const auto& demoFriend : demoFriends) {
    const std::string friendId = demoFriend["userId"];
    const std::string said =
        refusal(send(kRequestTypeUpdateFriendMark, {{"friendId", friendId}, {"remark", emoji(10)}}));
    if (said.empty()) continue;
    EXPECT_EQ(said, "服务器存储已满");
    EXPECT_EQ(remarkOf(friendId), "") << friendId;
    remarkRefused = true;
    break;
  }
  EXPECT_TRUE(remarkRefused) << "six remarks of 40 bytes pass the room a refused request left";

  nextRun();
  EXPECT_FALSE(anythingSetAside());
  // The last request the routes made is open; its answer writes the file again, with every other request read.
  EXPECT_EQ(server->actOnFriendship(id(taken - 1), "u-1001", Action::Refuse), std::nullopt);
  const std::string after = platform::fs::readFile(data / "friends.json").value_or("");
  size_t kept = 0;
  for (size_t at = after.find("\"from\": "); at != std::string::npos; at = after.find("\"from\": ", at + 1)) ++kept;
  EXPECT_EQ(kept, requests.size() + static_cast<size_t>(taken) - 1);
}

// The marks' file filled by the routes (every merchant recommended and followed, by the demo account and by a
// registered one) is read back whole, each mark counted once; a follow the file holds twice counts once.
TEST_F(KeptFieldsTest, EveryMarkTheRoutesMadeIsReadBackAndCountedOnce) {
  const char* const merchants[] = {"1001", "1002", "1003"};
  const std::pair<std::string_view, const char*> marks[] = {{kRequestTypePraiseBusiness, "Zan"},
                                                            {kRequestTypeAttentionBusiness, "GuanZhu"}};
  const std::pair<const char*, const char*> accounts[] = {{"13800000000", "velmo2026"}, {"13900000001", "secret1"}};
  // Each mark set by each account: the merchant's count it answers, by mark and merchant.
  const auto markEverything = [&] {
    std::map<std::string, std::string> counts;
    for (const auto& [phone, password] : accounts) {
      logInAs(phone, password);
      for (const char* merchant : merchants) {
        for (const auto& [type, list] : marks) {
          const Json reply = send(type, {{"BusinessID", merchant}, {"nosign", "1"}});
          EXPECT_EQ(reply["Code"], 200) << merchant;
          counts[std::string(list) + merchant] = reply["Data"].value("num", "");
        }
      }
      const Json listed = send(kRequestTypeGetPraiseAttentionInfo, {{"nosign", "1"}});
      for (const auto& [type, list] : marks) {
        EXPECT_EQ(listed["Data"][list], Json::array({"1001", "1002", "1003"})) << phone << " " << list;
      }
    }
    return counts;
  };
  nextRun();
  ASSERT_EQ(refusal(registerAs("13900000001", "新朋友", "secret1")), "");
  const auto counts = markEverything();
  EXPECT_EQ(counts.at("GuanZhu1002"), "22") << "20 as shipped, and one a user";

  // Marked again in the next run, nothing changes: every mark was read back, each counted once.
  nextRun();
  EXPECT_FALSE(anythingSetAside());
  EXPECT_EQ(markEverything(), counts);

  server.reset();
  Json file = keptFile("marks.json");
  file["13800000000"]["GuanZhu"].push_back("1002");
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "marks.json", file.dump(2)));
  nextRun();
  EXPECT_EQ(markEverything(), counts);
}

std::vector<std::string> memberIds(size_t count) {
  std::vector<std::string> ids;
  for (size_t i = 0; i < count; ++i) ids.push_back("m-" + std::to_string(i));
  return ids;
}

std::vector<std::string> contentsOf(const platform::im::ImConversationRecord& conversation) {
  std::vector<std::string> contents;
  for (const auto& message : conversation.messages) contents.push_back(message.content);
  return contents;
}

// Rooms that say more than the messaging file's budget holds: the file keeps what fits, and the next run reads all
// of it back.
TEST_F(KeptFieldsTest, TheMessagingFileFilledPastItsBudgetIsReadBackWhole) {
  constexpr size_t kMessageBound = 16 * 1024;
  auto messaging = platform::im::InProcessImService::create();
  // Six rooms of fifty messages at the bound: 4.8 MB said.
  for (int room = 0; room < 6; ++room) {
    const std::string id = "g-" + std::to_string(room);
    ASSERT_TRUE(messaging->createConversationWithId(id, "Room", {"u-2002"}, {{"type", 1}}));
    for (int i = 0; i < 50; ++i) {
      ASSERT_TRUE(messaging->deliverMessage(id, "u-2002", std::string(kMessageBound, static_cast<char>('a' + room))));
    }
  }
  ASSERT_TRUE(nextRunWith(messaging));
  ASSERT_TRUE(messaging->deliverMessage("g-0", "u-2002", "下一轮见"));
  server.reset();

  const Json file = keptFile("messaging.json");
  size_t written = 0;
  for (const auto& conversation : file.value("conversations", Json::array())) {
    written += conversation.value("messages", Json::array()).size();
  }
  EXPECT_GT(written, 150u) << "the budget filled";
  auto next = platform::im::InProcessImService::create();
  ASSERT_TRUE(nextRunWith(next));
  EXPECT_FALSE(anythingSetAside());
  EXPECT_EQ(next->conversationIds().size(), 6u);
  size_t read = 0;
  for (int room = 0; room < 6; ++room) {
    const auto kept = next->conversation("g-" + std::to_string(room));
    ASSERT_TRUE(kept) << room;
    read += kept->messages.size();
  }
  EXPECT_EQ(read, written);
  const auto first = next->conversation("g-0");
  ASSERT_TRUE(first && !first->messages.empty());
  EXPECT_EQ(first->messages.back().content, "下一轮见");
}

// What peers make on the messaging service passes through it unchecked; the file holds only what its reader takes
// back: a name or a message whose bytes that are not UTF-8 would be written past its bound as U+FFFD, attributes
// nested past what the file's reader takes, a conversation of more members than it keeps, are left out, and
// everything the file holds is put back.
TEST_F(KeptFieldsTest, WhatPeersMakeIsWrittenOnlyAsTheMessagingFilesReaderTakesItBack) {
  auto messaging = platform::im::InProcessImService::create();
  const Json room = {{"type", 1}};
  // Attributes nesting that many levels, the room's own object the first.
  const auto nested = [](int levels) {
    Json deep = 1;
    for (int i = 1; i < levels; ++i) deep = Json{{"a", std::move(deep)}};
    return Json{{"type", 1}, {"deep", std::move(deep)}};
  };
  ASSERT_TRUE(messaging->createConversationWithId("g-name", std::string(171, '\xFF'), {"u-2002"}, room));
  ASSERT_TRUE(messaging->createConversationWithId("g-name-ok", std::string(170, '\xFF'), {"u-2002"}, room));
  for (const int levels : {64, 65, 300}) {
    ASSERT_TRUE(
        messaging->createConversationWithId("g-deep-" + std::to_string(levels), "", {"u-2002"}, nested(levels)));
  }
  ASSERT_TRUE(messaging->createConversationWithId("c-2000", "", memberIds(2000), {{"type", 0}}));
  ASSERT_TRUE(messaging->createConversationWithId("c-2001", "", memberIds(2001), {{"type", 0}}));
  ASSERT_TRUE(messaging->createConversationWithId("g-said", "", {"u-2002"}, room));
  const std::string said[] = {std::string(16384, 'a'), std::string(16385, 'b'), std::string(5462, '\xFF'),
                              std::string(5461, '\xFF')};
  for (const std::string& content : said) ASSERT_TRUE(messaging->deliverMessage("g-said", "u-2002", content));
  ASSERT_TRUE(nextRunWith(messaging));
  ASSERT_TRUE(messaging->deliverMessage("g-said", "u-2002", "下一轮见"));
  server.reset();

  auto next = platform::im::InProcessImService::create();
  ASSERT_TRUE(nextRunWith(next));
  EXPECT_FALSE(anythingSetAside());
  auto ids = next->conversationIds();
  std::sort(ids.begin(), ids.end());
  ASSERT_EQ(ids, (std::vector<std::string>{"c-2000", "g-deep-64", "g-name-ok", "g-said"}));
  // Everything the file holds was put back.
  const Json file = keptFile("messaging.json");
  for (const auto& entry : file.value("conversations", Json::array())) {
    const auto kept = next->conversation(entry.value("id", ""));
    ASSERT_TRUE(kept) << entry.value("id", "");
    EXPECT_EQ(kept->messages.size(), entry.value("messages", Json::array()).size());
  }
  std::string replaced;
  for (int i = 0; i < 170; ++i) replaced += "\xEF\xBF\xBD";
  EXPECT_EQ(next->conversation("g-name-ok")->name, replaced);
  EXPECT_EQ(next->conversation("c-2000")->members.size(), 2000u);
  std::string replacedSaid;
  for (int i = 0; i < 5461; ++i) replacedSaid += "\xEF\xBF\xBD";
  EXPECT_EQ(contentsOf(*next->conversation("g-said")),
            (std::vector<std::string>{std::string(16384, 'a'), replacedSaid, "下一轮见"}));
}

// A file holding a conversation of more members than the server keeps, or a message longer than it keeps, puts
// back neither; one at each bound is put back.
TEST_F(KeptFieldsTest, TheMessagingFilesReaderTakesMembersAndMessagesUpToTheirBounds) {
  const Json conversations = {
      keptConversation("c-2000", memberIds(2000), 0),
      keptConversation("c-2001", memberIds(2001), 0),
      keptConversation("g-said", {"u-2002"}, 1,
                       {keptMessage("m-1", "u-2002", std::string(16384, 'a')),
                        keptMessage("m-2", "u-2002", std::string(16385, 'b'))}),
  };
  ASSERT_TRUE(
      platform::fs::writeFileAtomically(data / "messaging.json", Json{{"conversations", conversations}}.dump()));
  auto messaging = platform::im::InProcessImService::create();
  ASSERT_TRUE(nextRunWith(messaging));
  auto ids = messaging->conversationIds();
  std::sort(ids.begin(), ids.end());
  ASSERT_EQ(ids, (std::vector<std::string>{"c-2000", "g-said"}));
  EXPECT_EQ(contentsOf(*messaging->conversation("g-said")), std::vector<std::string>{std::string(16384, 'a')});
}

}  // namespace
