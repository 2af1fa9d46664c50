// The points the development server keeps across runs in its data directory: each account's records and total, and
// the demo account's check-ins, made from the moment the world was first made and the same in every run after, on
// any day; each point appended to the journal and the journal written into the file at the next launch, a line a
// kill cut short left out; a point the disk does not take is refused and not earned; a file or journal holding what
// the server never writes is set aside whole; and the bound in all refuses the newcomer just past it. Each "run" is a
// new server on the same directory, asked over loopback as the app asks it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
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
#include "devserver/PointsHistory.h"
#include "devserver/PointsJournal.h"
#include "support/HeldDerivation.h"

using platform::Json;

namespace {

std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The disk asked to keep the points journal's lines held there while the holder lives.
class HeldPointsSyncs : public velmo_test::HeldGate {
 public:
  HeldPointsSyncs() : HeldGate({}) { devserver::PointsJournal::setSyncGate([gate = gate()](const std::string&) { gate(); }); }
  ~HeldPointsSyncs() {
    release();
    devserver::PointsJournal::setSyncGate({});
  }
};

// The files this process writes may not grow past `bytes` while it lives, as under `ulimit -f`: a write past it is
// refused (EFBIG, its signal ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    signal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    ::signal(SIGXFSZ, signal_);
  }

 private:
  rlimit before_{};
  sighandler_t signal_{};
};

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
  EXPECT_FALSE(std::filesystem::exists(data / "points.json")) << "nothing written before the first point";
  logInAsDemo();
  ASSERT_EQ(earn("查看未读消息送墨币"), "");
  const Json earned = history();
  // The point is a line of the journal, nothing rewritten; the next launch writes it into the file.
  EXPECT_FALSE(std::filesystem::exists(data / "points.json"));
  const std::string line = bytesOf(data / "points.journal");
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  EXPECT_NE(line.find("查看未读消息送墨币"), std::string::npos) << line;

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
    EXPECT_TRUE(std::filesystem::exists(data / "points.json"));
    EXPECT_EQ(std::filesystem::file_size(data / "points.journal"), 0u) << "written into the file at the launch";
  }
}

// A kill in the middle of an append leaves the journal's last line cut short: the next launch leaves it out, takes
// the whole lines before it, and writes them into the file, so that the points earned after it are read right.
TEST_F(KeptPointsTest, ALastLineAKillCutShortIsLeftOutAndTheJournalIsFoldedAtTheNextLaunch) {
  nextRun();
  logInAsDemo();
  ASSERT_EQ(earn("第一个"), "");
  ASSERT_EQ(earn("第二个"), "");
  const std::string whole = bytesOf(data / "points.journal");
  server.reset();
  {
    std::ofstream journal(data / "points.journal", std::ios::app | std::ios::binary);
    journal << whole.substr(0, whole.size() / 3);
  }
  nextRun();
  logInAsDemo();
  EXPECT_EQ(total(), "62");
  logInAsDemo();
  ASSERT_EQ(history().size(), 14u);
  EXPECT_EQ(history()[0].value("Remark", ""), "第二个");
  EXPECT_FALSE(std::filesystem::exists(data / "points.journal.damaged"));
  ASSERT_EQ(earn("第三个"), "");

  // Cut short again, on a launch that cannot write the file: the cut line goes before the next point is appended.
  const std::string journal = bytesOf(data / "points.journal");
  server.reset();
  {
    std::ofstream cut(data / "points.journal", std::ios::app | std::ios::binary);
    cut << journal.substr(0, journal.size() / 2);
  }
  {
    const FileSizeLimit limit(journal.size());
    nextRun();
  }
  logInAsDemo();
  ASSERT_EQ(earn("第四个"), "");
  nextRun();
  logInAsDemo();
  EXPECT_EQ(total(), "64");
  logInAsDemo();
  ASSERT_EQ(history().size(), 16u);
  EXPECT_EQ(history()[0].value("Remark", ""), "第四个");
  EXPECT_EQ(history()[1].value("Remark", ""), "第三个");
  EXPECT_FALSE(std::filesystem::exists(data / "points.journal.damaged"));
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

// Once the journal is as long as the file (256 KB at the least) its lines are written into the file while the run
// goes on, and the journal starts again with what came after them; the next run reads the two together.
TEST_F(KeptPointsTest, AJournalAsLongAsTheFileIsWrittenIntoItAsTheRunGoesOn) {
  nextRun();
  logInAsDemo();
  const std::string remark(256, 'j');
  size_t earned = 0;
  while (earned < 1000 && !std::filesystem::exists(data / "points.json")) {
    ASSERT_EQ(earn(remark), "");
    ++earned;
  }
  ASSERT_TRUE(std::filesystem::exists(data / "points.json"));
  EXPECT_GT(earned, 300u) << "not before the journal held 256 KB";
  EXPECT_LT(std::filesystem::file_size(data / "points.journal"), 4096u) << "started again";
  ASSERT_EQ(earn("之后"), "");
  nextRun();
  logInAsDemo();
  EXPECT_EQ(total(), std::to_string(60 + earned + 1));
  logInAsDemo();
  const Json kept = history();
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept[0].value("Remark", ""), "之后");
}

// A point the disk does not take (a write past a file-size limit) is refused, and neither the record nor the total
// is made, in this run or the next; a point appended before it and waiting for the disk is kept all the same; the
// next one the disk takes is kept. A folder put in the journal's place is set aside and the point kept there.
TEST_F(KeptPointsTest, APointTheDiskDoesNotTakeIsNotEarned) {
  nextRun();
  logInAsDemo();
  ASSERT_EQ(earn("写下了"), "");
  const Json before = history();
  {
    std::string first = "(not answered)";
    HeldPointsSyncs held;
    std::jthread waiting([&] { first = earn("等着写"); });
    ASSERT_TRUE(held.waitUntilHeld(1));
    // Requests are answered while the point waits for the disk, and it is made meanwhile.
    EXPECT_EQ(total(), "62");
    {
      const FileSizeLimit limit(std::filesystem::file_size(data / "points.journal"));
      EXPECT_EQ(earn("没写下"), "服务器未能保存，请稍后再试");
    }
    held.release();
    waiting.join();
    EXPECT_EQ(first, "");
  }
  const Json kept = history();
  ASSERT_EQ(kept.size(), before.size() + 1) << "the refused point is not made";
  EXPECT_EQ(kept[0].value("Remark", ""), "等着写");

  ASSERT_TRUE(std::filesystem::remove(data / "points.journal"));
  ASSERT_TRUE(std::filesystem::create_directories(data / "points.journal" / "inside"));
  EXPECT_EQ(earn("放回去"), "");
  EXPECT_TRUE(std::filesystem::is_directory(data / "points.journal.damaged" / "inside"));

  nextRun();
  logInAsDemo();
  EXPECT_EQ(total(), "63");
  logInAsDemo();
  const Json next = history();
  ASSERT_EQ(next.size(), before.size() + 2);
  EXPECT_EQ(next[0].value("Remark", ""), "放回去");
  EXPECT_EQ(next[1].value("Remark", ""), "等着写");
}

// A record past a field's rule is refused where the request brings it, and the points after it are earned.
TEST_F(KeptPointsTest, ARecordPastAFieldsRuleIsRefusedAndTheNextIsEarned) {
  nextRun();
  logInAsDemo();
  EXPECT_NE(earn(std::string(257, 'm')), "");
  EXPECT_EQ(earn(std::string(256, 'm')), "");
  nextRun();
  logInAsDemo();
  EXPECT_EQ(total(), "61");
}

// A points file or journal holding what the server never writes is set aside whole, byte for byte, never read in
// part nor dropped: the next run starts from the demo account's check-ins, or from the file without the journal.
TEST_F(KeptPointsTest, AFileOrJournalTheReaderRefusesInAnyPartIsSetAsideWhole) {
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
  const auto without = [&good](const char* key) {
    Json record = good;
    record.erase(key);
    return record;
  };
  const auto file = [&](const Json& total, const Json& records) {
    return Json{{"accounts", {{"13800000000", {{"total", total}, {"records", records}}}}}, {"through", 0}}.dump();
  };
  const std::string second = file(7, Json::array({good, with("id", 2)}));
  struct Damage {
    const char* what;
    std::string text;
  };
  const std::vector<Damage> files = {
      {"a total not whole", file(60.5, Json::array({good}))},
      {"a total below none", file(-1, Json::array({good}))},
      {"a total past the most points", file(1'000'000'000'001, Json::array({good}))},
      {"a total as text", file("7", Json::array({good}))},
      {"no accounts", Json{{"points", Json::object()}}.dump()},
      {"accounts not an object", Json{{"accounts", Json::array()}}.dump()},
      {"no phone", Json{{"accounts", {{"1380000000x", {{"total", 1}, {"records", Json::array()}}}}}}.dump()},
      {"records not a list", file(1, good)},
      {"a record not after the one before", file(1, Json::array({good, good}))},
      {"a record of no number", file(1, Json::array({with("id", 0)}))},
      {"a type past the types", file(1, Json::array({with("type", 10000)}))},
      {"a value below none", file(1, Json::array({with("value", -1)}))},
      {"a related id past its bound", file(1, Json::array({with("related", std::string(257, 'r'))}))},
      {"a remark past its bound", file(1, Json::array({with("remark", std::string(257, 'm'))}))},
      {"no month", file(1, Json::array({with("created", "2026-13-15 08:00:00")}))},
      {"not the server's moment", file(1, Json::array({with("created", "2026-01-15T08:00:00")}))},
      {"no user id", file(1, Json::array({with("userId", "../u-1001")}))},
      {"a number as text", file(1, Json::array({with("id", "9")}))},
      {"a field missing", file(1, Json::array({without("remark")}))},
      {"the journal's line number as text", Json{{"accounts", Json::object()}, {"through", "0"}}.dump()},
      {"one byte past the file's bound", second + std::string(devserver::kMaxKeptFileBytes + 1 - second.size(), ' ')},
  };
  ASSERT_TRUE(std::filesystem::create_directories(data));
  for (const Damage& damage : files) {
    SCOPED_TRACE(damage.what);
    std::filesystem::remove_all(data / "points.json.damaged");
    ASSERT_TRUE(platform::fs::writeFileAtomically(data / "points.json", damage.text));
    nextRun();
    logInAsDemo();
    EXPECT_EQ(total(), "60") << "the check-ins the world starts with";
    EXPECT_EQ(bytesOf(data / "points.json.damaged"), damage.text) << "set aside whole";
    EXPECT_FALSE(std::filesystem::exists(data / "points.json"));
  }

  // At its bound the file is taken.
  const std::string atBound = second + std::string(devserver::kMaxKeptFileBytes - second.size(), ' ');
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "points.json", atBound));
  nextRun();
  logInAsDemo();
  EXPECT_EQ(total(), "7");
  logInAsDemo();
  EXPECT_EQ(history().size(), 2u);

  // Each journal with one line its writer never writes beside good ones: set aside, the file's points stay.
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "points.json", second));
  const auto line = [](int n, const char* phone, const Json& record) {
    return Json{{"n", n}, {"phone", phone}, {"record", record}}.dump() + "\n";
  };
  const std::string third = line(1, "13800000000", with("id", 3));
  const std::vector<Damage> journals = {
      {"a line not JSON", third + "{\"n\":2,\n"},
      {"a line number not after the one before", third + line(1, "13800000000", with("id", 4))},
      {"a record past a field's rule", third + line(2, "13800000000", with("remark", std::string(257, 'm')))},
      {"a record not after the account's newest", third + line(2, "13800000000", with("id", 2))},
      {"no phone", third + line(2, "138000", with("id", 4))},
  };
  for (const Damage& damage : journals) {
    SCOPED_TRACE(damage.what);
    std::filesystem::remove_all(data / "points.journal.damaged");
    ASSERT_TRUE(platform::fs::writeFileAtomically(data / "points.journal", damage.text));
    nextRun();
    logInAsDemo();
    EXPECT_EQ(total(), "7") << "the file's points, none of the journal's";
    EXPECT_EQ(bytesOf(data / "points.journal.damaged"), damage.text) << "set aside whole";
  }
  // A good journal is taken.
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "points.journal", third));
  nextRun();
  logInAsDemo();
  EXPECT_EQ(total(), "1") << "the journal's newest record's total";
  logInAsDemo();
  EXPECT_EQ(history().size(), 3u);
}

// The bound in all, met as a person meets it: accounts whose records fill the store to just under it, then the demo
// account, which has none, earning its first point: taken when it fits exactly, refused as what it is, a store that is
// full, one byte past, with every account's records as they were.
TEST_F(KeptPointsTest, PastTheBoundInAllTheNewcomersPointIsRefusedAsAFullStore) {
  using devserver::PointsHistory;
  const std::string remark(256, 'e');
  // The record the demo account's first point makes: its kept form's size (the moment's digits take the same room).
  PointsHistory::Kept earned{1, {2, 1, 1, "3", remark, "2026-01-15 08:00:00", ""}};
  const size_t earnedBytes = platform::dumpJson(PointsHistory::keptForm(earned)).size();
  const size_t bound = PointsHistory::Bounds{}.bytesInAll;
  for (const size_t past : {size_t{0}, size_t{1}}) {
    SCOPED_TRACE(past ? "one byte past" : "at the bound");
    std::filesystem::remove_all(data);
    // Twenty accounts fill the rest in turn, the last two records sized to the byte.
    PointsHistory filled;
    PointsHistory::Record record{3, 10, 10, std::string(256, 'r'), std::string(256, 'm'), "2026-01-15 08:00:00", ""};
    const size_t oneRecord = platform::dumpJson(PointsHistory::keptForm({1000, record})).size();
    const size_t target = bound - earnedBytes + past;
    for (size_t i = 0; filled.bytes() + 2 * oneRecord <= target; ++i) {
      ASSERT_TRUE(filled.add("139000000" + std::to_string(10 + i % 20), record));
    }
    for (const size_t bytes : {(target - filled.bytes()) / 2, target - filled.bytes() - (target - filled.bytes()) / 2}) {
      // Each byte less of a text is a byte less kept; the record's number takes its own digits.
      const size_t less =
          platform::dumpJson(PointsHistory::keptForm({filled.nextId("13900000010"), record})).size() - bytes;
      PointsHistory::Record sized = record;
      sized.remark.resize(256 - std::min<size_t>(256, less));
      sized.related.resize(256 - (less - std::min<size_t>(256, less)));
      ASSERT_TRUE(filled.add("13900000010", sized));
    }
    ASSERT_EQ(filled.bytes(), target);
    Json accounts = Json::object();
    filled.forEach([&](const std::string& phone, const std::deque<PointsHistory::Kept>& records) {
      Json list = Json::array();
      for (const auto& kept : records) list.push_back(PointsHistory::keptForm(kept));
      accounts[phone] = {{"total", 10}, {"records", std::move(list)}};
    });
    ASSERT_TRUE(platform::fs::writeFileAtomically(data / "points.json",
                                                  Json{{"accounts", accounts}, {"through", 0}}.dump()));
    nextRun();
    logInAsDemo();
    EXPECT_EQ(total(), "0");
    EXPECT_EQ(earn(remark), past ? "{\"error\":{\"code\":507,\"message\":\"服务器存储已满\"}}" : "");
    nextRun();
    logInAsDemo();
    EXPECT_EQ(total(), past ? "0" : "1");
  }
}

}  // namespace
