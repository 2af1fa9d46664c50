// The points records of all accounts, bounded in all as well as per account, met where they enter ("/app/integral",
// as the app posts it with its login token) on a server of the app server's routes over a state whose bound is
// small enough to reach: past an account's own bound its oldest go; past all accounts' bound the newcomer's record
// is refused, and what every account kept stays, its points total too.
#include <gtest/gtest.h>
#include <httplib.h>

#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devserver/DevServerState.h"
#include "devserver/PointsHistory.h"
#include "devserver/RouteTable.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "support/FieldPosts.h"
#include "support/HeapBytes.h"
#include "support/TestProcess.h"

using platform::Json;

namespace {

using devserver::PointsHistory;

// A record as the app adds it for reading a message, its title `remark` long.
Json pointsForReading(size_t i, size_t remark) {
  return {{"type", "2"}, {"relatedid", std::to_string(i)}, {"remark", std::string(remark, 'r')}};
}

class PointsHistoryTest : public velmo_test::ProcessTest {
 protected:
  // All accounts together hold ten of the records pointsForReading(…, kRemark) makes, each account four.
  static constexpr size_t kRemark = 200;
  PointsHistoryTest() {
    PointsHistory one;
    one.add("13900000009", recordOf(kRemark));
    state.pointsHistory = PointsHistory({4, size_t{256} << 10, one.bytes() * 10});
    for (const char* account : {"a", "b", "c", "d"}) state.tokens[std::string("token-") + account] = account;
    devserver::addAppServerRoutes(routes, state, keys);
    routes.serveOn(http);
    port = http.bind_to_any_port("127.0.0.1");
    serving = std::thread([this] { http.listen_after_bind(); });
  }
  ~PointsHistoryTest() override {
    http.stop();
    serving.join();
  }
  static PointsHistory::Record recordOf(size_t remark) {
    PointsHistory::Record record;
    record.related = "1";
    record.remark = std::string(remark, 'r');
    record.created = "2026-12-12 10:00:00";
    return record;
  }

  // The account's new record: its total after it, or the refusal's words.
  std::string add(const char* account, const Json& fields) {
    httplib::Client client("127.0.0.1", port);
    const auto reply = velmo_test::postFields(client, "/app/integral", fields, velmo_test::Body::Form,
                                              std::string("token-") + account);
    const Json body = reply ? platform::parseJson(reply->body).value_or(Json()) : Json();
    if (body.contains("totalValue")) return body["totalValue"];
    return body.contains("error") ? body["error"].value("message", "") : "(no answer)";
  }
  // The account's history as its first page lists it: each record's id and total, newest first.
  std::vector<std::string> history(const char* account) {
    httplib::Client client("127.0.0.1", port);
    const auto reply = velmo_test::postFields(client, "/app/api/integrallist", {{"pageindex", "1"}, {"pagesize", "10"}},
                                              velmo_test::Body::Form, std::string("token-") + account);
    std::vector<std::string> listed;
    const Json body = reply ? platform::parseJson(reply->body).value_or(Json()) : Json();
    for (const auto& record : body.value("list", Json::array())) {
      listed.push_back(record.value("ID", "") + ":" + record.value("TotalValue", ""));
    }
    return listed;
  }

  devserver::ServerState state;
  devserver::ServerKeys keys;
  devserver::RouteTable routes;
  httplib::Server http;
  int port = 0;
  std::thread serving;
};

TEST_F(PointsHistoryTest, PastAllAccountsBoundTheNewcomersRecordIsRefusedAndEveryoneKeepsTheirs) {
  // A person reads two messages; two accounts of a flood fill their own four and all accounts' ten.
  EXPECT_EQ(add("a", pointsForReading(1, kRemark)), "1");
  EXPECT_EQ(add("a", pointsForReading(2, kRemark)), "2");
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(add("b", pointsForReading(i, kRemark)), std::to_string(i + 1)) << i;
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(add("c", pointsForReading(i, kRemark)), std::to_string(i + 1)) << i;
  EXPECT_EQ(history("c"), (std::vector<std::string>{"6:6", "5:5", "4:4", "3:3"}))
      << "its own oldest made room, at the bound in all";

  // One more record of any account but c's, whose own oldest would make room, passes the bound: refused.
  EXPECT_EQ(add("d", pointsForReading(1, kRemark)), "服务器存储已满");
  EXPECT_EQ(add("a", pointsForReading(3, kRemark)), "服务器存储已满");
  // One byte more is one more kept.
  EXPECT_EQ(add("c", pointsForReading(7, kRemark + 1)), "服务器存储已满") << "larger than the oldest it would drop";
  EXPECT_EQ(history("a"), (std::vector<std::string>{"2:2", "1:1"}));
  EXPECT_EQ(history("b"), (std::vector<std::string>{"4:4", "3:3", "2:2", "1:1"}));
  EXPECT_EQ(history("c"), (std::vector<std::string>{"6:6", "5:5", "4:4", "3:3"}));
  EXPECT_EQ(history("d"), std::vector<std::string>{});
  EXPECT_EQ(add("c", pointsForReading(8, kRemark - 1)), "7") << "smaller than the oldest it drops";
  // The points of a refused record are refused with it.
  std::lock_guard lock(state.mutex);
  EXPECT_EQ(state.points["a"], 2);
  EXPECT_EQ(state.points.count("d"), 0u);
}

// The bound in all counts the records as their file holds them, so that the file stays within its 4 MB, and the heap
// holds no more than about that: filled over a hundred accounts with records whose texts are as long as a request may
// bring them, at the edge of what a string holds within itself (15 and 16 bytes), or control characters, which the
// file writes as six bytes each (a thousand accounts of a thousand records each had taken 1.3 GB).
TEST_F(PointsHistoryTest, TheBoundInAllIsWhatTheFileHoldsAndTheHeapNoMore) {
  struct Texts {
    size_t bytes;
    char filler;
  };
  for (const Texts texts : {Texts{PointsHistory::kMaxTextBytes, '1'}, Texts{15, '1'}, Texts{16, '1'},
                            Texts{PointsHistory::kMaxTextBytes, '\x01'}}) {
    SCOPED_TRACE(std::to_string(texts.bytes) + "-byte texts of " + std::to_string(int{texts.filler}));
    const long before = velmo_test::allocatorBytes();
    long held = 0;
    size_t kept = 0;
    size_t written = 0;
    {
      PointsHistory book;
      PointsHistory::Record record = recordOf(0);
      record.related = std::string(texts.bytes, texts.filler);
      record.remark = std::string(texts.bytes, texts.filler);
      while (kept < 200000 && book.add("139000" + std::to_string(10000 + kept % 100), record)) ++kept;
      held = velmo_test::allocatorBytes() - before;
      book.forEach([&written](const std::string&, const std::deque<PointsHistory::Kept>& records) {
        for (const auto& k : records) written += platform::dumpJson(PointsHistory::keptForm(k)).size();
      });
      EXPECT_EQ(written, book.bytes());
    }
    const size_t bound = PointsHistory::Bounds{}.bytesInAll;
    EXPECT_LT(kept, 200000u);
    EXPECT_LE(written, bound);
    EXPECT_GT(written, bound - 4096) << "filled to the bound";
    EXPECT_LE(held, static_cast<long>(bound * 2));
  }
}

}  // namespace
