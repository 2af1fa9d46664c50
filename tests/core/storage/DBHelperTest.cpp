/*
 * Tests the DBHelper singleton, which keeps received notices in two tables (messageInfo,
 * nearbyDiscountInfo) and nearby merchants in a third (nearbyInfo) inside one database file. Small
 * builders make records with every field filled, so a test can tell a rewritten row from a kept
 * one. The fixture calls upgradeDB before each test, so the three tables start present and empty.
 * Some tests change the file through a second connection of their own, such as a trigger or a
 * view, to make a write fail partway. Others read from a background thread while the main thread
 * writes, or kill a child process mid-write, to check that a list is stored whole or not at all.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "core/storage/DBHelper.h"
#include "platform/fs/FileManager.h"
#include "platform/storage/Database.h"
#include "support/TestProcess.h"

namespace fs = platform::fs;

namespace {

// Fixed logo, alert and geo; tests pass the date to check how it is stored, and the mid to set the
// list id that getMaxPushInfoId compares.
PushInfoModel notice(std::string id, std::string title = "title", std::optional<std::string> date = "1418000000000",
                     std::optional<std::string> mid = "0") {
  PushInfoModel record;
  record.ID = std::move(id);
  record.LogoUrl = "http://img.example/logo.png";
  record.MessageTitle = std::move(title);
  record.date = std::move(date);
  record.alert = "alert";
  record.geo = "39.9,116.4";
  record.mid = std::move(mid);
  return record;
}

// Every field is set so a rewrite can be checked field by field; only the sid and name differ
// between calls.
NearbyMerchantsModel merchant(std::string sid, std::string name) {
  NearbyMerchantsModel record;
  record.sid = std::move(sid);
  record.logo = "http://img.example/m.png";
  record.sname = std::move(name);
  record.businessCircle = "circle";
  record.promotion = "promotion";
  record.servicestar = "4";
  record.categlory = "food";
  record.geo = "116.4,39.9";
  record.valuation = "good";
  record.target = "http://store.example/1";
  return record;
}

// Keeps the order of the notices, with "?" for a missing ID, so order and membership compare as a
// single vector.
std::vector<std::string> ids(const std::vector<PushInfoModel>& notices) {
  std::vector<std::string> out;
  out.reserve(notices.size());
  for (const auto& n : notices) out.push_back(n.ID.value_or("?"));
  return out;
}

class DBHelperTest : public velmo_test::ProcessTest {
 protected:
  // upgradeDB leaves the three tables present and empty, as
  // UpgradeEmptiesEveryTableAndGeneralOperationsWork checks, so each test starts from nothing.
  void SetUp() override { db().upgradeDB(); }
  static DBHelper& db() { return DBHelper::instance(); }
  static long rowCount(const char* table) {
    auto rows = db().findDataFromTable(table);
    // -1 tells a failed look-up, such as a missing table, apart from a table with zero rows.
    return rows ? static_cast<long>(rows->size()) : -1;
  }
  // Runs statements on the app's file through a connection of the test's own, as another program would.
  static void alterFile(const std::string& sql) {
    // An ASSERT failing inside this void helper returns only from the helper; the calling test
    // goes on, with the failure recorded.
    platform::storage::OpenOptions options;
    auto file = platform::storage::Database::open(db().filePath(), options);
    ASSERT_TRUE(file);
    auto statement = file->prepare(sql);
    ASSERT_TRUE(statement.isValid()) << statement.lastError().description;
    ASSERT_TRUE(statement.run());
  }
  // A row the table refuses to take: the one with ID "bad".
  static void refuseBadRows(const char* table) {
    // The trigger name carries the table name so that both notice tables can have their own
    // trigger at once.
    alterFile(std::string("CREATE TRIGGER refuse_") + table + " BEFORE INSERT ON " + table +
              " WHEN NEW.ID = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  static std::vector<PushInfoModel> page(const std::vector<std::string>& idList) {
    std::vector<PushInfoModel> notices;
    // Titles become "new <id>", which sets a rewrite apart from a stored "old ..." title or the
    // builder's default "title".
    for (const auto& id : idList) notices.push_back(notice(id, "new " + id));
    return notices;
  }
};

TEST_F(DBHelperTest, ANoticeThatArrivesAgainIsRewrittenButKeepsItsMarks) {
  for (const char* table : {"messageInfo", "nearbyDiscountInfo"}) {
    SCOPED_TRACE(table);
    db().insertOrUpdatePushInfo(notice("n1", "first"), table);
    db().insertOrUpdatePushInfo(notice("n2", "other"), table);
    ASSERT_TRUE(db().maskMessageAsRead(table, "ID", "n1"));
    ASSERT_TRUE(db().maskMessageAsDelete(table, "ID", "n2"));

    PushInfoModel again = notice("n1", "second");
    // The incoming notice says unread, yet the stored read mark must survive: an arriving copy
    // never clears a mark.
    again.isReading = false;
    db().insertOrUpdatePushInfo(again, table);
    db().insertOrUpdatePushInfo(notice("n2", "back"), table);

    EXPECT_EQ(rowCount(table), 2) << "one row per ID";
    PushInfoModel n1 = db().findPushInfoById("n1", table);
    EXPECT_EQ(n1.MessageTitle, "second");
    EXPECT_TRUE(n1.isReading) << "the read mark stays";
    PushInfoModel n2 = db().findPushInfoById("n2", table);
    EXPECT_EQ(n2.MessageTitle, "back");
    EXPECT_TRUE(n2.isDelete) << "a deleted notice does not come back";
  }
  // Each list leaves out n2, which stays deleted; getAllPushMessage reads messageInfo and
  // getAllDiscountMesage reads nearbyDiscountInfo.
  EXPECT_EQ(ids(db().getAllPushMessage()), std::vector<std::string>{"n1"});
  EXPECT_EQ(ids(db().getAllDiscountMesage()), std::vector<std::string>{"n1"});
}

// Two stored rows with one ID, the later added by a plain insert without the marks of the first: a list that
// brings the notice again gives every row of it the first row's marks.
TEST_F(DBHelperTest, WhereStoredNoticesShareAnIdTheFirstRowsMarksCount) {
  for (const char* table : {"messageInfo", "nearbyDiscountInfo"}) {
    SCOPED_TRACE(table);
    ASSERT_TRUE(db().insertPushInfo(notice("gone"), table));
    ASSERT_TRUE(db().maskMessageAsDelete(table, "ID", "gone"));
    ASSERT_TRUE(db().insertPushInfo(notice("seen"), table));
    ASSERT_TRUE(db().maskMessageAsRead(table, "ID", "seen"));
    // insertPushInfo adds without looking, so each ID now has two rows: the first marked, the
    // second not.
    ASSERT_TRUE(db().insertPushInfo(notice("gone"), table));
    ASSERT_TRUE(db().insertPushInfo(notice("seen"), table));

    // The list rewrites all four rows and gives each the marks of the first row with its ID, so
    // the count stays at 4.
    ASSERT_TRUE(db().insertOrUpdatePushInfoList(page({"gone", "seen"}), table));
    EXPECT_EQ(rowCount(table), 4);
    const auto rows = db().findDataFromTable(table);
    ASSERT_TRUE(rows);
    for (const auto& row : *rows) {
      const std::string id = row.text("ID").value_or("");
      EXPECT_EQ(row.integer("isDelete"), id == "gone" ? 1 : 0) << id;
      EXPECT_EQ(row.integer("Reading"), id == "seen" ? 1 : 0) << id;
    }
  }
  // Both "seen" rows are listed and both "gone" rows are hidden; unread counts are 0 because the
  // seen rows are read and the gone rows are deleted.
  EXPECT_EQ(ids(db().getAllPushMessage()), (std::vector<std::string>{"seen", "seen"}));
  EXPECT_EQ(ids(db().getAllDiscountMesage()), (std::vector<std::string>{"seen", "seen"}));
  EXPECT_EQ(db().getUnreadPushInfoCount(), 0);
  EXPECT_EQ(db().getUnreadPromotionInfoCount(), 0);
}

TEST_F(DBHelperTest, TextsWithQuotesAreStoredAsTheyAre) {
  // A title with quotes and statement text must come back unchanged, and the table must still
  // exist afterwards.
  const std::string hostile = "It's 50% off'); DROP TABLE messageInfo; --";
  PushInfoModel record = notice("it's-1", hostile);
  record.alert = "O'Brien's \"café\"";
  db().insertOrUpdatePushInfo(record, "messageInfo");
  record.geo = "a'b";
  // The same ID again takes the update path, this time with a quote in geo.
  db().insertOrUpdatePushInfo(record, "messageInfo");  // the update path

  PushInfoModel stored = db().findPushInfoById("it's-1", "messageInfo");
  EXPECT_EQ(stored.MessageTitle, hostile);
  EXPECT_EQ(stored.alert, "O'Brien's \"café\"");
  EXPECT_EQ(stored.geo, "a'b");
  EXPECT_TRUE(db().isExistTable("messageInfo"));
  EXPECT_EQ(rowCount("messageInfo"), 1);

  // Marking, looking up and deleting by an ID that contains a quote must each find the row.
  EXPECT_TRUE(db().maskMessageAsRead("messageInfo", "ID", "it's-1"));
  EXPECT_TRUE(db().findPushInfoById("it's-1", "messageInfo").isReading);
  EXPECT_TRUE(db().isExistModelWithKeyName("ID", "it's-1", "messageInfo"));
  EXPECT_TRUE(db().deleteData(stored));
  EXPECT_EQ(rowCount("messageInfo"), 0);

  db().insertOrUpdateNearbyInfo(merchant("7", "Joe's Diner"), "nearbyInfo");
  // The second merchant with sid "7" replaces the first, so one row remains with the later name.
  db().insertOrUpdateNearbyInfo(merchant("7", "Joe's 'New' Diner"), "nearbyInfo");
  auto merchants = db().getAllNearbyMessage();
  ASSERT_EQ(merchants.size(), 1u);
  EXPECT_EQ(merchants[0].sname, "Joe's 'New' Diner");
}

TEST_F(DBHelperTest, TheGreatestListIdIsTheNumericMaximum) {
  struct Case {
    const char* name;
    std::vector<const char*> mids;
    std::optional<std::string> expected;
  };
  // The maximum compares mids as numbers, beyond 64 bits too, and returns the stored text: "0010"
  // beats "9" because 10 > 9. Texts that are not all digits ("abc", "1e9", "") are skipped.
  const Case cases[] = {
      {"empty table", {}, std::nullopt},
      {"10 is greater than 9", {"9", "10"}, "10"},
      {"received pushes carry 0", {"0", "0"}, "0"},
      {"beyond 64 bits", {"99", "123456789012345678901234567890", "7"}, "123456789012345678901234567890"},
      {"leading zeros", {"0010", "9"}, "0010"},
      {"texts that are not list ids are passed over", {"abc", "12", "1e9", ""}, "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db().deleteTableData("messageInfo");
    int n = 0;
    for (const char* mid : c.mids)
      db().insertOrUpdatePushInfo(notice("id" + std::to_string(n++), "t", "1", mid), "messageInfo");
    EXPECT_EQ(db().getMaxPushInfoId(), c.expected);
  }
  db().deleteTableData("messageInfo");
  db().insertOrUpdatePushInfo(notice("a", "t", "1", "9"), "messageInfo");
  db().insertOrUpdatePushInfo(notice("b", "t", "1", "10"), "messageInfo");
  // The general maximum compares text, so "9" beats "10".
  EXPECT_EQ(db().findMaxValueFromTable("messageInfo", "mid"), "9") << "the general maximum stays SQLite's own";
}

TEST_F(DBHelperTest, UnreadCountsLeaveDeletedNoticesOut) {
  for (const char* table : {"messageInfo", "nearbyDiscountInfo"}) {
    // For each table: a read, b deleted, c read and deleted, d untouched; only d counts as unread.
    for (const char* id : {"a", "b", "c", "d"}) db().insertOrUpdatePushInfo(notice(id), table);
    db().maskMessageAsRead(table, "ID", "a");
    db().maskMessageAsDelete(table, "ID", "b");
    db().maskMessageAsRead(table, "ID", "c");
    db().maskMessageAsDelete(table, "ID", "c");
  }
  EXPECT_EQ(db().getUnreadPushInfoCount(), 1);
  EXPECT_EQ(db().getUnreadPromotionInfoCount(), 1);
  // The general count takes every row with Reading "0", deleted b included, so b and d give 2.
  EXPECT_EQ(db().findCountByKeyName("Reading", "0", "messageInfo"), 2) << "the general count counts every row";
}

TEST_F(DBHelperTest, DatesAreStoredInOneFormAndTheListIsInTimeOrder) {
  struct Case {
    const char* id;
    const char* given;
    const char* stored;
  };
  // Stored dates become 13-digit milliseconds: a fraction is dropped, 10-digit seconds are
  // multiplied by 1000, and shorter values are zero-padded, e.g. "9" → 9000 → "0000000009000". A
  // text that is not a time is kept as given.
  const Case cases[] = {
      {"push", "1418000000000.000000", "1418000000000"},  // a received push: milliseconds, "%lf"
      {"list-seconds", "1433131200", "1433131200000"},    // a pulled item's time stamp in seconds
      {"list-ms", "1500000000123", "1500000000123"},      // ... or in milliseconds
      {"early-ms", "999999999999", "0999999999999"},      // 2001, one digit shorter
      {"nine", "9", "0000000009000"},
      {"ten", "10", "0000000010000"},
      {"not-a-time", "yesterday", "yesterday"},
  };
  for (const auto& c : cases) db().insertOrUpdatePushInfo(notice(c.id, "t", c.given), "messageInfo");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(db().findPushInfoById(c.id, "messageInfo").date, c.stored);
  }
  // The list runs latest first, and the padding keeps "early-ms" after "push"; the date that is
  // not a time comes last.
  EXPECT_EQ(ids(db().getAllPushMessage()),
            (std::vector<std::string>{"list-ms", "list-seconds", "push", "early-ms", "ten", "nine", "not-a-time"}));
}

TEST_F(DBHelperTest, MainAndBackgroundThreadsTakeTurnsWithTheDatabase) {
  constexpr int kNotices = 150;
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  // Reads the maximum over and over while the main thread adds mids 1 to 150 in rising order; a
  // value that falls back or passes 150 is counted as wrong.
  std::thread background([&] {
    long last = -1;
    while (!done.load()) {
      auto max = db().getMaxPushInfoId();
      // No maximum means an empty table and reads as 0.
      long value = max ? std::stol(*max) : 0;
      if (value < last || value > kNotices) ++wrong;
      last = value;
    }
  });
  for (int i = 1; i <= kNotices; ++i) {
    db().insertOrUpdatePushInfo(notice("n" + std::to_string(i), "t", "1", std::to_string(i)), "messageInfo");
  }
  done = true;
  background.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(db().getMaxPushInfoId(), std::to_string(kNotices));
  // All 150 notices were added without marks, so all count as unread.
  EXPECT_EQ(db().getUnreadPushInfoCount(), kNotices);
}

TEST_F(DBHelperTest, ANoticeListIsStoredWholeOrNotAtAll) {
  for (const char* table : {"messageInfo", "nearbyDiscountInfo"}) {
    SCOPED_TRACE(table);
    db().insertOrUpdatePushInfo(notice("a", "old a"), table);
    db().insertOrUpdatePushInfo(notice("b", "old b"), table);
    ASSERT_TRUE(db().maskMessageAsRead(table, "ID", "a"));
    refuseBadRows(table);

    // The refused row comes after an update and an insert of the same list, and before another insert.
    EXPECT_FALSE(db().insertOrUpdatePushInfoList(page({"a", "c", "bad", "d"}), table));
    EXPECT_EQ(rowCount(table), 2);
    EXPECT_EQ(db().findPushInfoById("a", table).MessageTitle, "old a") << "the update went back too";
    EXPECT_TRUE(db().findPushInfoById("a", table).isReading);
    // A missing notice comes back as a record without an ID.
    EXPECT_FALSE(db().findPushInfoById("c", table).ID);

    // A list repeating an ID updates the row it has just added, as one notice after another would.
    EXPECT_TRUE(db().insertOrUpdatePushInfoList(page({"a", "c", "d", "c"}), table));
    EXPECT_EQ(rowCount(table), 4);
    EXPECT_EQ(db().findPushInfoById("a", table).MessageTitle, "new a");
    EXPECT_TRUE(db().findPushInfoById("a", table).isReading) << "the read mark stays";
    EXPECT_EQ(db().findPushInfoById("d", table).MessageTitle, "new d");
  }
  // The merchant table is refused for notice lists and gets no row.
  EXPECT_FALSE(db().insertOrUpdatePushInfoList(page({"x"}), "nearbyInfo")) << "merchants are not notices";
  EXPECT_EQ(rowCount("nearbyInfo"), 0);
}

TEST_F(DBHelperTest, AListLongerThanOneLookUpKeepsTheMarksOfEveryStoredNotice) {
  // Stored notices are looked up a few hundred at a time: these fall into the first, second and third look-ups.
  std::vector<std::string> earlier;
  std::vector<std::string> everyId;
  for (int i = 0; i < 450; ++i) {
    everyId.push_back("n" + std::to_string(i));
    // Every 50th ID (n0, n50, …, n400) goes into earlier: 9 notices spread over the look-ups.
    if (i % 50 == 0) earlier.push_back(everyId.back());
  }
  ASSERT_TRUE(db().insertOrUpdatePushInfoList(page(earlier), "messageInfo"));
  for (const auto& id : earlier) ASSERT_TRUE(db().maskMessageAsRead("messageInfo", "ID", id));
  // n400 is read and deleted, so it counts as unread neither way.
  ASSERT_TRUE(db().maskMessageAsDelete("messageInfo", "ID", "n400"));

  ASSERT_TRUE(db().insertOrUpdatePushInfoList(page(everyId), "messageInfo"));
  EXPECT_EQ(rowCount("messageInfo"), 450) << "one row per ID";
  for (const auto& id : earlier) EXPECT_TRUE(db().findPushInfoById(id, "messageInfo").isReading) << id;
  EXPECT_TRUE(db().findPushInfoById("n400", "messageInfo").isDelete);
  EXPECT_FALSE(db().findPushInfoById("n401", "messageInfo").isReading);
  EXPECT_EQ(db().findPushInfoById("n449", "messageInfo").MessageTitle, "new n449");
  // 450 notices less the 9 read ones leaves 441 unread.
  EXPECT_EQ(db().getUnreadPushInfoCount(), 450 - static_cast<long>(earlier.size()));
}

TEST_F(DBHelperTest, AWriteKilledMidwayLosesNothingStoredAndLeavesNoPartOfTheList) {
  db().insertOrUpdatePushInfoList(page({"kept-1", "kept-2", "kept-3"}), "messageInfo");
  const auto size = std::filesystem::file_size(db().filePath());
  std::vector<PushInfoModel> large = page({"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8"});
  // Eight 2000-byte alerts cannot fit in the file's present free room, so storing them must grow
  // the file.
  for (auto& n : large) n.alert = std::string(2000, 'x');  // more than the file's free room: it must grow
  // The child is killed by the system (SIGXFSZ) at the first write past the file's present size: a crash in
  // the middle of the list's write.
  auto storeUntilKilled = [&] {
    // The file-size limit equals the present size, so the first write that grows the file raises
    // SIGXFSZ.
    const rlimit limit{static_cast<rlim_t>(size), static_cast<rlim_t>(size)};
    setrlimit(RLIMIT_FSIZE, &limit);
    DBHelper::instance().insertOrUpdatePushInfoList(large, "messageInfo");
  };
  // EXPECT_EXIT runs the lambda in a child process, so the limit and the kill never reach this
  // process.
  EXPECT_EXIT(storeUntilKilled(), testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(ids(db().getAllPushMessage()), (std::vector<std::string>{"kept-1", "kept-2", "kept-3"}));
  // No damaged copy is made, both at once and after the relaunch: the killed write leaves the file
  // readable with the three kept notices.
  EXPECT_FALSE(db().damagedFileCopy());
  app.relaunch();
  EXPECT_EQ(DBHelper::instance().getAllPushMessage().size(), 3u);
  EXPECT_FALSE(DBHelper::instance().damagedFileCopy()) << "a whole-file check finds the file sound";
}

TEST_F(DBHelperTest, AnotherThreadNeverSeesPartOfAList) {
  constexpr int kPages = 10;
  constexpr int kPageSize = 20;
  std::atomic<bool> done{false};
  std::atomic<int> partial{0};
  std::thread background([&] {
    while (!done.load()) {
      // Each page adds exactly 20 unread notices, so a count that is not a multiple of 20 means
      // part of a page was seen.
      if (db().getUnreadPushInfoCount() % kPageSize != 0) ++partial;
    }
  });
  for (int p = 0; p < kPages; ++p) {
    std::vector<std::string> idList;
    for (int i = 0; i < kPageSize; ++i) idList.push_back(std::to_string(p) + "-" + std::to_string(i));
    ASSERT_TRUE(db().insertOrUpdatePushInfoList(page(idList), "messageInfo"));
  }
  done = true;
  background.join();
  EXPECT_EQ(partial.load(), 0);
  // 10 pages of 20 notices give 200 unread.
  EXPECT_EQ(db().getUnreadPushInfoCount(), kPages * kPageSize);
}

TEST_F(DBHelperTest, MarksByANumericIdMatchTheTextId) {
  // "123" and "0123" are different texts; marks by ID must match the text exactly and not its
  // numeric value.
  db().insertOrUpdatePushInfo(notice("123"), "messageInfo");
  db().insertOrUpdatePushInfo(notice("0123"), "messageInfo");
  EXPECT_TRUE(db().maskMessageAsRead("messageInfo", "ID", "123"));
  EXPECT_TRUE(db().findPushInfoById("123", "messageInfo").isReading);
  EXPECT_FALSE(db().findPushInfoById("0123", "messageInfo").isReading);
  EXPECT_TRUE(db().maskMessageAsDelete("messageInfo", "ID", "0123"));
  // Only the "0123" row is deleted, so only "123" is listed.
  EXPECT_EQ(ids(db().getAllPushMessage()), std::vector<std::string>{"123"});
}

TEST_F(DBHelperTest, TheMerchantCacheAddsNewStoresAndRewritesKnownOnes) {
  db().insertOrUpdateNearbyInfo(merchant("2", "B"), "nearbyInfo");
  db().insertOrUpdateNearbyInfo(merchant("1", "A"), "nearbyInfo");
  NearbyMerchantsModel changed = merchant("2", "B2");
  changed.geo.reset();
  changed.servicestar = "5";
  // The rewrite drops geo and changes servicestar: a field missing from the new record is stored
  // as missing.
  db().insertOrUpdateNearbyInfo(changed, "nearbyInfo");

  auto all = db().getAllNearbyMessage();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].sid, "2") << "table order";
  EXPECT_EQ(all[0].sname, "B2");
  EXPECT_EQ(all[0].servicestar, "5");
  EXPECT_EQ(all[0].geo, std::nullopt) << "every field is rewritten, a missing one too";
  EXPECT_EQ(all[0].categlory, "food");
  EXPECT_EQ(all[1].target, "http://store.example/1");
  EXPECT_EQ(db().findNearbyMerchantsInfoById("1", "nearbyInfo").sname, "A");
  // No match returns a record without a sid.
  EXPECT_FALSE(db().findNearbyMerchantsInfoById("9", "nearbyInfo").sid);

  // updateNearbyInfo adds a row without looking for sid "1", so the cache now holds 3.
  db().updateNearbyInfo(merchant("1", "A again"));
  EXPECT_EQ(db().getAllNearbyMessage().size(), 3u) << "this one adds without looking";
  // A merchant sent to messageInfo is refused; the cache stays at 3.
  db().insertOrUpdateNearbyInfo(merchant("3", "C"), "messageInfo");
  EXPECT_EQ(db().getAllNearbyMessage().size(), 3u) << "only the merchant table takes merchants";
}

TEST_F(DBHelperTest, UpgradeEmptiesEveryTableAndGeneralOperationsWork) {
  db().insertOrUpdatePushInfo(notice("a"), "messageInfo");
  db().insertOrUpdatePushInfo(notice("b"), "nearbyDiscountInfo");
  db().insertOrUpdateNearbyInfo(merchant("1", "A"), "nearbyInfo");
  auto rows = db().findDataFromTable("messageInfo", "ID", "a");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front().text("MessageTitle"), "title");
  // The Reading mark reads back as the text "0" for a new notice.
  EXPECT_EQ(rows->front().text("Reading"), "0");
  EXPECT_EQ(db().findCountByKeyName("sid", "1", "nearbyInfo"), 1);
  EXPECT_TRUE(db().deleteDataFromTable("nearbyInfo", "sid", "1"));
  EXPECT_EQ(db().findCountByKeyName("sid", "1", "nearbyInfo"), 0);

  // A second upgradeDB empties the tables it finds with rows and keeps all three present.
  db().upgradeDB();
  for (const char* table : {"messageInfo", "nearbyDiscountInfo", "nearbyInfo"}) {
    EXPECT_TRUE(db().isExistTable(table));
    EXPECT_EQ(rowCount(table), 0) << table;
  }
  EXPECT_TRUE(db().dropTable("nearbyInfo"));
  EXPECT_FALSE(db().isExistTable("nearbyInfo"));
  EXPECT_TRUE(db().createNearbyTable());
  EXPECT_TRUE(db().isExistTable("nearbyInfo"));
}

// Each stored notice or merchant is looked up by its key first; on a large inbox a full scan per look-up is most
// of storing a page. The tables' own definitions stay as they are.
TEST_F(DBHelperTest, KeyLookUpsUseAnIndexWhateverMadeTheTables) {
  // Opens a connection of its own and gathers SQLite's query plan with "1" bound to the key; if
  // the open fails the plan is empty and each expectation fails.
  const auto planOf = [](const std::string& sql) {
    platform::storage::OpenOptions options;
    auto file = platform::storage::Database::open(db().filePath(), options);
    std::string plan;
    if (!file) return plan;
    if (auto rows = file->query("EXPLAIN QUERY PLAN " + sql, {std::string("1")})) {
      for (const auto& row : *rows) plan += row.text("detail").value_or("") + "\n";
    }
    return plan;
  };
  const auto expectIndexed = [&](const char* when) {
    EXPECT_NE(planOf("SELECT * FROM messageInfo WHERE ID = ?").find("USING INDEX"), std::string::npos) << when;
    EXPECT_NE(planOf("SELECT * FROM nearbyDiscountInfo WHERE ID = ?").find("USING INDEX"), std::string::npos) << when;
    EXPECT_NE(planOf("SELECT * FROM nearbyInfo WHERE sid = ?").find("USING INDEX"), std::string::npos) << when;
  };
  expectIndexed("after the first-launch rebuild");
  // Tables rebuilt through the create methods one by one must get their key index again.
  ASSERT_TRUE(db().dropTable("messageInfo"));
  ASSERT_TRUE(db().dropTable("nearbyDiscountInfo"));
  ASSERT_TRUE(db().dropTable("nearbyInfo"));
  ASSERT_TRUE(db().createPushInfoTable());
  ASSERT_TRUE(db().createPromotionTable());
  ASSERT_TRUE(db().createNearbyTable());
  expectIndexed("after the tables were created one by one");

  platform::storage::OpenOptions options;
  auto file = platform::storage::Database::open(db().filePath(), options);
  ASSERT_TRUE(file);
  // The stored definition of messageInfo is unchanged: the index is kept outside the table's own
  // SQL.
  auto schema = file->query("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'messageInfo'");
  ASSERT_TRUE(schema && schema->size() == 1);
  EXPECT_EQ(schema->front().text("sql"),
            "CREATE TABLE messageInfo(serial integer PRIMARY KEY AUTOINCREMENT, ID TEXT DEFAULT NULL, LogoUrl TEXT "
            "DEFAULT NULL, MessageTitle TEXT DEFAULT NULL, date TEXT, alert TEXT, geo TEXT, mid TEXT, isDelete Boolean "
            "DEFAULT 0, Reading Boolean DEFAULT 0)");
}

TEST_F(DBHelperTest, AnUpgradeThatFailsMidwayLeavesEveryTableAsItWas) {
  db().insertOrUpdatePushInfo(notice("a"), "messageInfo");
  db().insertOrUpdatePushInfo(notice("b"), "nearbyDiscountInfo");
  // A view where the merchant table should be: dropping it as a table fails after the notice tables went.
  alterFile("DROP TABLE nearbyInfo");
  alterFile("CREATE VIEW nearbyInfo AS SELECT 1 AS sid");

  db().upgradeDB();
  EXPECT_EQ(ids(db().getAllPushMessage()), std::vector<std::string>{"a"});
  EXPECT_EQ(ids(db().getAllDiscountMesage()), std::vector<std::string>{"b"});
}

TEST_F(DBHelperTest, NamesOutsideTheThreeTablesAreRefused) {
  db().insertOrUpdatePushInfo(notice("a"), "messageInfo");
  // Table and column names must be among the known ones: each call here is refused and returns
  // false, 0 or nothing, and the checks after it show nothing changed.
  EXPECT_FALSE(db().dropTable("messageInfo; DROP TABLE nearbyInfo"));
  EXPECT_FALSE(db().deleteTableData("sqlite_master"));
  EXPECT_FALSE(db().deleteDataFromTable("messageInfo", "ID = ID OR 1", "x"));
  EXPECT_FALSE(db().maskMessageAsDelete("messageInfo", "1 = 1 OR ID", "x"));
  // The merchant table has no Reading column, so a read mark there is refused.
  EXPECT_FALSE(db().maskMessageAsRead("nearbyInfo", "sid", "1")) << "merchants have no read mark";
  EXPECT_EQ(db().findCountByKeyName("1 OR 1", "x", "messageInfo"), 0);
  EXPECT_FALSE(db().findMaxValueFromTable("messageInfo", "(SELECT 1)"));
  EXPECT_FALSE(db().findDataFromTable("messageInfo WHERE 1"));
  EXPECT_FALSE(db().createTable("DROP TABLE messageInfo"));
  EXPECT_EQ(rowCount("messageInfo"), 1);
  EXPECT_FALSE(db().findPushInfoById("a", "messageInfo").isDelete);
  EXPECT_TRUE(db().isExistTable("nearbyInfo"));
}

// No fixture and so no upgradeDB: the tables were never made, and every call shows failure through
// its return value alone.
TEST(DBHelperWithoutTables, OperationsFailQuietly) {
  velmo_test::TestProcess app;
  DBHelper& db = DBHelper::instance();
  db.insertOrUpdatePushInfo(notice("a"), "messageInfo");
  db.insertOrUpdateNearbyInfo(merchant("1", "A"), "nearbyInfo");
  EXPECT_FALSE(db.isExistTable("messageInfo"));
  EXPECT_TRUE(db.getAllPushMessage().empty());
  EXPECT_TRUE(db.getAllNearbyMessage().empty());
  EXPECT_EQ(db.getUnreadPushInfoCount(), 0);
  EXPECT_FALSE(db.getMaxPushInfoId());
  EXPECT_FALSE(db.maskMessageAsRead("messageInfo", "ID", "a"));
  EXPECT_FALSE(db.findPushInfoById("a", "messageInfo").ID);
  EXPECT_FALSE(db.findDataFromTable("messageInfo"));
}

TEST(DBHelperDamagedFile, IsKeptAsideAndAFreshDatabaseWithTheTablesStarted) {
  velmo_test::TestProcess app;
  app.process().console().startCapture();
  // The SQLite header followed by junk bytes makes a file that opens as a database but cannot be
  // read.
  const std::string damaged = "SQLite format 3" + std::string(5000, '\x01');
  ASSERT_TRUE(fs::writeFileAtomically(fs::documentsDirectory() / "dataBase.sqlite", damaged));

  DBHelper& db = DBHelper::instance();
  db.insertOrUpdatePushInfo(notice("a"), "messageInfo");
  EXPECT_EQ(ids(db.getAllPushMessage()), std::vector<std::string>{"a"});
  // The unreadable file is kept beside the new one as dataBase.sqlite.damaged, byte for byte, and
  // the first console line reports it.
  auto copy = db.damagedFileCopy();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->filename(), "dataBase.sqlite.damaged");
  EXPECT_EQ(fs::readFile(*copy), damaged) << "kept byte for byte";
  auto lines = app.process().console().captured();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find("dataBase.sqlite was damaged"), std::string::npos);

  app.relaunch();
  // After a relaunch the fresh file still has the notice and reports no damaged copy.
  EXPECT_EQ(ids(DBHelper::instance().getAllPushMessage()), std::vector<std::string>{"a"});
  EXPECT_FALSE(DBHelper::instance().damagedFileCopy()) << "the new file is sound";
}

}  // namespace
