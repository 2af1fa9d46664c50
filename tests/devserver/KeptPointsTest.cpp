// The points the development server keeps across runs in its data directory: each account's records and total, and
// the demo account's check-ins, made once when the world was first made and the same in every run after, on any
// day; a point the disk does not take is refused and not earned; and what a hand-edited file holds past a field's
// rule is left out. Each "run" is a new server on the same directory, asked over loopback as the app asks it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/session/AppDataService.h"
#include "devserver/DevServerState.h"
#include "devserver/KeptHashes.h"
#include "devserver/KeptRuns.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "support/HeldDerivation.h"

using platform::Json;

namespace {

class KeptPointsTest : public velmo_test::KeptRunsTest {
 protected:
  // The demo account logged in on this run's server.
  void logInAsDemo() {
    token = login("13800000000", "velmo2026").value("token", "");
    ASSERT_FALSE(token.empty());
    AppDataService::instance().saveToken(token);
  }
  // A point for reading a notice, as the notice's page asks it: empty when earned, else the refusal's words.
  std::string earn(const std::string& remark) {
    httplib::Client client("127.0.0.1", server->port());
    client.set_read_timeout(90, 0);
    const auto reply =
        client.Post("/app/integral", {{"Authorization", "Bearer " + token}},
                    httplib::Params{{"relatedid", "3"}, {"type", "2"}, {"remark", remark}, {"platform", ""}});
    if (!reply) return "(no answer)";
    const auto answer = platform::parseJson(reply->body);
    return reply->status == 200 && answer && answer->contains("totalValue") ? std::string() : reply->body;
  }
  // The account's whole history, newest first, as the history's pages list it.
  Json history() {
    httplib::Client client("127.0.0.1", server->port());
    const auto reply = client.Post("/app/api/integrallist?pageindex=1&pagesize=100",
                                   {{"Authorization", "Bearer " + token}}, "", "application/x-www-form-urlencoded");
    return reply ? platform::parseJson(reply->body).value_or(Json()).value("list", Json::array()) : Json();
  }
  // The notices, or a tab of the account's vouchers ("0" current, "1" history), as the app asks them.
  // Each with its id and dates (its addresses name the run's port).
  Json notices() {
    httplib::Client client("127.0.0.1", server->port());
    const auto reply = client.Post("/app/statuses/home_timeline", "", "application/x-www-form-urlencoded");
    Json dated = Json::array();
    if (!reply) return dated;
    for (const auto& notice : platform::parseJson(reply->body).value_or(Json()).value("Data", Json::array())) {
      dated.push_back({notice.value("id", ""), notice.value("created_at", ""), notice.value("timestamp", "")});
    }
    return dated;
  }
  Json vouchers(const char* tab) {
    httplib::Client client("127.0.0.1", server->port());
    const auto reply = client.Post(std::string("/vouchers/") + tab, {{"Authorization", "Bearer " + token}},
                                   "pagesize=20&pageindex=1", "application/x-www-form-urlencoded");
    Json dated = Json::array();
    if (!reply) return dated;
    for (const auto& voucher : platform::parseJson(reply->body).value_or(Json()).value("data", Json::array())) {
      const Json vc = voucher.value("vc", Json::object());
      dated.push_back({voucher.value("Id", ""), voucher.value("Created", ""), voucher.value("Updated", ""),
                       vc.value("ETime", ""), vc.value("UseTime", ""), vc.value("IsPast", "")});
    }
    return dated;
  }
  // The account's points, as its login reports them to the own page.
  std::string total() { return login("13800000000", "velmo2026")["dbUserInfo"].value("integral", "(none)"); }

  std::string token;
};

// A point earned shows in the next run, on the next day, on top of the check-ins, which are the very rows the world
// was first made with: none of them moved with the day.
TEST_F(KeptPointsTest, APointEarnedIsKeptAndTheCheckInsStandStillFromDayToDay) {
  nextRun();
  logInAsDemo();
  const Json seeded = history();
  ASSERT_EQ(seeded.size(), 12u) << seeded.dump();
  EXPECT_EQ(total(), "60");
  logInAsDemo();
  ASSERT_EQ(earn("查看未读消息送墨币"), "");
  const Json earned = history();

  for (int day = 1; day <= 2; ++day) {
    SCOPED_TRACE(day);
    app.advance(std::chrono::hours(24));
    nextRun();
    logInAsDemo();
    EXPECT_EQ(total(), "61");
    logInAsDemo();
    const Json kept = history();
    EXPECT_EQ(kept, earned) << "the same rows, numbers and dates as the run that made them";
    ASSERT_EQ(kept.size(), 13u);
    EXPECT_EQ(kept[0].value("Remark", ""), "查看未读消息送墨币");
    EXPECT_EQ(kept[0].value("TotalValue", ""), "61");
    EXPECT_EQ(Json(std::vector<Json>(kept.begin() + 1, kept.end())), seeded) << "the check-ins as first made";
  }
}

// The demo world's dates are spans from the moment it was first made, kept with it: the notices and vouchers read
// the same in a run days later, and the current vouchers, good until fifteen days after that moment, are the
// history's once the phone's day is past theirs.
TEST_F(KeptPointsTest, TheWorldsDatesAreMadeOnceAndVouchersPassWithTheirDays) {
  nextRun();
  logInAsDemo();
  const Json first = notices();
  ASSERT_EQ(first.size(), 3u);
  const Json current = vouchers("0");
  ASSERT_EQ(current.size(), 2u);
  ASSERT_EQ(vouchers("1").size(), 1u);
  for (const auto& voucher : current) EXPECT_EQ(voucher[5], "0") << voucher;

  app.advance(std::chrono::hours(24 * 15));
  nextRun();
  logInAsDemo();
  EXPECT_EQ(notices(), first) << "dated when the world was made, not at this run";
  EXPECT_EQ(vouchers("0"), current) << "the last day of the current vouchers";

  app.advance(std::chrono::hours(24));
  nextRun();
  logInAsDemo();
  EXPECT_EQ(notices(), first);
  EXPECT_TRUE(vouchers("0").empty());
  const Json past = vouchers("1");
  ASSERT_EQ(past.size(), 3u);
  for (const auto& voucher : past) EXPECT_EQ(voucher[5], "1") << voucher;
}

// A point the disk does not take (a folder in the file's place) is refused, and neither the record nor the total is
// made, in this run or the next; the next one the disk takes is kept. Two points refused together, because the
// disk did not take the text that held the first, are both taken back.
TEST_F(KeptPointsTest, APointTheDiskDoesNotTakeIsNotEarned) {
  nextRun();
  logInAsDemo();
  const auto file = data / "points.json";
  const Json before = history();
  ASSERT_TRUE(std::filesystem::remove(file));
  ASSERT_TRUE(std::filesystem::create_directories(file));
  EXPECT_EQ(earn("没写下"), "服务器未能保存，请稍后再试");
  EXPECT_EQ(history(), before);
  EXPECT_EQ(total(), "60");

  logInAsDemo();
  {
    std::string said[2] = {"(not answered)", "(not answered)"};
    std::filesystem::remove(file);
    std::vector<std::jthread> points;
    velmo_test::HeldKeptWrites held("points.json");
    points.emplace_back([&] { said[0] = earn("第一个"); });
    ASSERT_TRUE(held.waitUntilHeld(1));
    points.emplace_back([&] { said[1] = earn("第二个"); });
    // The second point shows as soon as it is made, before its write (the first's is held).
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (history().size() < before.size() + 2 && std::chrono::steady_clock::now() < until) {
    }
    ASSERT_EQ(history().size(), before.size() + 2) << "the second point was not made";
    ASSERT_TRUE(std::filesystem::create_directories(file));
    held.release();
    points.clear();
    EXPECT_EQ(said[0], "服务器未能保存，请稍后再试");
    EXPECT_EQ(said[1], "服务器未能保存，请稍后再试");
  }
  EXPECT_EQ(history(), before) << "both taken back";
  std::filesystem::remove(file);
  EXPECT_EQ(earn("写下了"), "");

  nextRun();
  logInAsDemo();
  EXPECT_EQ(total(), "61");
  logInAsDemo();
  const Json kept = history();
  ASSERT_EQ(kept.size(), before.size() + 1);
  EXPECT_EQ(kept[0].value("Remark", ""), "写下了");
}

// A hand-edited file holds what the server would never write: each such record is left out, the others kept.
TEST_F(KeptPointsTest, AHandEditedRecordPastAFieldsRuleIsLeftOut) {
  const Json good = {{"id", 1},
                     {"type", 2},
                     {"value", 1},
                     {"total", 1},
                     {"related", "3"},
                     {"remark", "留下"},
                     {"created", "2026-01-15 08:00:00"},
                     {"userId", "u-1001"}};
  const auto with = [&good](const char* key, const Json& value) {
    Json record = good;
    record[key] = value;
    return record;
  };
  const Json records = Json::array({
      good,                                    // kept
      with("id", 1),                           // not after the one before
      with("id", 0),                           // no number
      with("type", 10000),                     // past the types
      with("value", -1),                       // below none
      with("total", 1'000'000'000'001),        // past the most points
      with("related", std::string(257, 'r')),  // past the text's bound
      with("remark", std::string(257, 'm')),   // past the text's bound
      with("created", "2026-13-15 08:00:00"),  // no month
      with("created", "2026-01-15T08:00:00"),  // not the server's form
      with("userId", "../u-1001"),             // no user id
      with("id", "9"),                         // a number as text
      with("id", 2),                           // kept
  });
  ASSERT_TRUE(std::filesystem::create_directories(data));
  // The second number is no account's.
  const std::string text = Json{{"accounts",
                                 {{"13800000000", {{"total", 7}, {"records", records}}},
                                  {"13900000099", {{"total", 5}, {"records", Json::array({good})}}}}}}
                               .dump();
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "points.json", text));
  nextRun();
  logInAsDemo();
  EXPECT_EQ(total(), "7");
  logInAsDemo();
  const Json kept = history();
  ASSERT_EQ(kept.size(), 2u) << kept.dump();
  EXPECT_EQ(kept[0].value("ID", ""), "2");
  EXPECT_EQ(kept[1].value("ID", ""), "1");
  EXPECT_EQ(kept[1].value("Created", ""), "2026-01-15 08:00:00");
}

// The points file's bound, met as a person meets it: accounts whose long records fill "points.json" to just under its
// 4 MB, then the demo account's points, each earned while its file stays within the bound and refused, not made, at
// the first that would pass it.
TEST_F(KeptPointsTest, APointWhoseFileWouldPassItsBoundIsRefused) {
  const Json hash = velmo_test::keptHash("secret1", 1000);
  Json profiles = Json::object();
  Json accounts = Json::object();
  const auto record = [](int64_t id) {
    return Json{{"id", id},
                {"type", 3},
                {"value", 10},
                {"total", 99999},
                {"related", std::string(256, 'r')},
                {"remark", std::string(256, 'm')},
                {"created", "2026-01-15 08:00:00"},
                {"userId", ""}};
  };
  for (int i = 0; i < 6; ++i) {
    const std::string phone = "1390000007" + std::to_string(i);
    profiles[phone] = {{"userId", "u-707" + std::to_string(i)}, {"nickName", "长"}, {"password", hash}};
    accounts[phone] = {{"records", Json::array()}, {"total", 0}};
  }
  accounts["13800000000"] = {{"records", Json::array()}, {"total", 0}};
  // Filled as the server writes it, to five long records under the bound.
  const auto text = [&accounts] { return Json{{"accounts", accounts}}.dump(2); };
  const auto add = [&](size_t i) {
    Json& list = accounts["1390000007" + std::to_string(i % 6)]["records"];
    // Numbers of one width: each record takes the same room.
    list.push_back(record(static_cast<int64_t>(list.size()) + 1000));
  };
  for (size_t i = 0; i < 6; ++i) add(i);
  const size_t before = text().size();
  add(6);
  const size_t oneRecord = text().size() - before;
  const size_t records = (devserver::kMaxKeptFileBytes - text().size()) / oneRecord - 5;
  for (size_t i = 7; i < 7 + records; ++i) add(i);
  ASSERT_TRUE(std::filesystem::create_directories(data));
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "profiles.json", profiles.dump()));
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "points.json", text()));
  ASSERT_LE(text().size(), devserver::kMaxKeptFileBytes);

  nextRun();
  logInAsDemo();
  const std::string remark(256, 'e');
  // The file's size after each point earned.
  std::vector<size_t> sizes;
  std::string refused;
  while (sizes.size() < 40 && (refused = earn(remark)).empty()) {
    sizes.push_back(std::filesystem::file_size(data / "points.json"));
  }
  EXPECT_EQ(refused, "服务器未能保存，请稍后再试");
  ASSERT_GE(sizes.size(), 2u);
  const size_t earned = sizes.size();
  const size_t kept = std::filesystem::file_size(data / "points.json");
  EXPECT_EQ(kept, sizes.back()) << "the refused point is not written";
  EXPECT_LE(kept, devserver::kMaxKeptFileBytes);
  EXPECT_GT(kept + (sizes[earned - 1] - sizes[earned - 2]), devserver::kMaxKeptFileBytes)
      << "refused only once the next would pass the bound";
  EXPECT_EQ(history().size(), earned) << "the refused point is not made";
  EXPECT_EQ(total(), std::to_string(earned));

  nextRun();
  logInAsDemo();
  EXPECT_EQ(history().size(), earned);
}

}  // namespace
