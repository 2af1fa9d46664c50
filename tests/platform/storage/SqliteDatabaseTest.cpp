/*
 * Tests the SQLite-backed `Database`: parameter binding, reading columns by name, transactions
 * that commit or roll back, failures carrying SQLite's message, the per-SQL statement cache,
 * handling of damaged files, and write-ahead-log settings. The fixture derives from `ProcessTest`,
 * keeps one database file in the documents directory, and builds a sound multi-page file whose
 * bytes the damage tests alter. Each damage case writes altered bytes and then opens them twice:
 * once with default options, which only report, and once with `recovering()`, which moves the file
 * aside and starts an empty one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/fs/FileManager.h"
#include "platform/storage/Database.h"
#include "platform/storage/Transaction.h"
#include "support/TestProcess.h"

namespace fs = platform::fs;
using platform::storage::DamageHandling;
using platform::storage::Database;
using platform::storage::OpenOptions;
using platform::storage::OpenReport;
using platform::storage::SqlValue;
using platform::storage::Statement;
using platform::storage::Transaction;

namespace {

class SqliteDatabaseTest : public velmo_test::ProcessTest {
 protected:
  // Every test in the fixture uses this one path, so each test and each damage case removes what
  // it made before the next open.
  std::filesystem::path file() const { return fs::documentsDirectory() / "test.sqlite"; }

  static OpenOptions recovering() {
    OpenOptions options;
    options.damage = DamageHandling::MoveAsideAndStartFresh;
    return options;
  }

  // A sound database of several pages, so that losing its tail loses pages the schema points to.
  std::string soundFileBytes() {
    {
      auto db = Database::open(file(), OpenOptions{});
      EXPECT_TRUE(db->execute("CREATE TABLE t(id INTEGER PRIMARY KEY, body TEXT)"));
      // 300 rows of 300 bytes each, about 90 KB, span many pages, so cutting the tail removes
      // pages that the schema still refers to.
      Transaction transaction(*db);
      for (int i = 0; i < 300; ++i) {
        EXPECT_TRUE(db->execute("INSERT INTO t(body) VALUES (?)", {std::string(300, static_cast<char>('a' + i % 26))}));
      }
      EXPECT_TRUE(transaction.commit());
    }
    // The inner scope has ended the transaction and the database before the file is read. The file
    // is then removed so that the caller decides what gets written back, and a failed read yields
    // an empty string.
    auto bytes = fs::readFile(file());
    fs::removeItem(file());
    return bytes.value_or("");
  }
};

TEST_F(SqliteDatabaseTest, ValuesAreBoundAndReadBackByColumnName) {
  auto db = Database::open(file(), OpenOptions{});
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->execute("CREATE TABLE t(title TEXT, n INTEGER, x REAL, note TEXT)"));
  const std::string hostile = "O'Brien's \"deal\"; DROP TABLE t; --";
  ASSERT_TRUE(db->execute("INSERT INTO t(title, n, x, note) VALUES (?, ?, ?, ?)",
                          {hostile, int64_t{9007199254740993}, 2.5, std::monostate{}}));

  auto rows = db->query("SELECT title, n, x, note FROM t WHERE title = ?", {hostile});
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  const auto& row = rows->front();
  EXPECT_EQ(row.text("title"), hostile);
  EXPECT_EQ(row.integer("n"), 9007199254740993) << "64-bit integers are kept exactly";
  // A REAL column read with `text` comes back as its decimal text, here "2.5".
  EXPECT_EQ(row.text("x"), "2.5");
  EXPECT_EQ(row.text("note"), std::nullopt) << "NULL reads as none";
  EXPECT_EQ(row.text("missing"), std::nullopt);
  EXPECT_FALSE(row.hasColumn("missing"));

  Statement statement = db->prepare("SELECT n AS count, title FROM t");
  ASSERT_EQ(statement.step(), Statement::Step::Row);
  // Columns are found by the name in the result, so the alias `count` works where `n` would not.
  EXPECT_EQ(statement.integer("count"), 9007199254740993);
  EXPECT_EQ(statement.text("title"), hostile);
  EXPECT_EQ(statement.columnIndex("nothing"), -1);
  EXPECT_EQ(statement.step(), Statement::Step::Done);
}

TEST_F(SqliteDatabaseTest, TransactionsCommitOrRollBack) {
  auto db = Database::open(file(), OpenOptions{});
  ASSERT_TRUE(db->execute("CREATE TABLE t(v TEXT)"));
  {
    Transaction kept(*db);
    ASSERT_TRUE(kept.isActive());
    db->execute("INSERT INTO t VALUES (?)", {std::string("kept")});
    EXPECT_TRUE(kept.commit());
  }
  {
    // This transaction is destroyed without `commit`, so its insert is rolled back and no
    // transaction is left open.
    Transaction dropped(*db);
    db->execute("INSERT INTO t VALUES (?)", {std::string("dropped")});
  }
  EXPECT_FALSE(db->inTransaction());
  auto rows = db->query("SELECT v FROM t");
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front().text("v"), "kept");
}

TEST_F(SqliteDatabaseTest, FailuresAreValuesWithTheirReason) {
  auto db = Database::open(file(), OpenOptions{});
  Statement bad = db->prepare("SELECT * FROM nowhere");
  EXPECT_FALSE(bad.isValid());
  EXPECT_NE(bad.lastError().description.find("no such table"), std::string::npos);
  EXPECT_EQ(bad.step(), Statement::Step::Failed);
  EXPECT_FALSE(db->execute("INSERT INTO nowhere VALUES (1)"));
  EXPECT_FALSE(db->query("SELECT * FROM nowhere"));

  ASSERT_TRUE(db->execute("CREATE TABLE t(v TEXT NOT NULL)"));
  Statement insert = db->prepare("INSERT INTO t VALUES (?)");
  // Parameters are numbered from 1 and the statement has only one, so index 2 is refused.
  EXPECT_FALSE(insert.bind(2, std::string("out of range")));
  EXPECT_TRUE(insert.bind(1, std::monostate{}));
  EXPECT_FALSE(insert.run());
  EXPECT_NE(insert.lastError().description.find("NOT NULL"), std::string::npos);
  // After a failed step, `reset` must come before the statement is bound and run again.
  insert.reset();
  EXPECT_TRUE(insert.bind(1, std::string("ok")));
  EXPECT_TRUE(insert.run()) << "a statement is usable again after a failed step";
}

TEST_F(SqliteDatabaseTest, CachedStatementsComeBackResetAndUnbound) {
  auto db = Database::open(file(), OpenOptions{});
  ASSERT_TRUE(db->execute("CREATE TABLE t(v INTEGER)"));
  for (int64_t v : {1, 2, 3}) {
    // Each pass gets the same cached statement and binds a new value; the sum 1 + 2 + 3 = 6 shows
    // all three runs landed.
    Statement& insert = db->cached("INSERT INTO t VALUES (?)");
    ASSERT_TRUE(insert.bind(1, v));
    ASSERT_TRUE(insert.run());
  }
  Statement& sum = db->cached("SELECT sum(v) AS s FROM t");
  ASSERT_EQ(sum.step(), Statement::Step::Row);
  EXPECT_EQ(sum.integer("s"), 6);
  Statement& again = db->cached("SELECT sum(v) AS s FROM t");
  EXPECT_EQ(&again, &sum);
  // `sum` was already stepped to its row; getting a row again shows that `cached` hands the
  // statement out reset to the start.
  EXPECT_EQ(again.step(), Statement::Step::Row) << "handed out again from the start";
}

struct DamageCase {
  const char* name;
  std::function<std::string(std::string)> damage;  // sound bytes -> damaged bytes
};

TEST_F(SqliteDatabaseTest, DamagedFilesAreKeptAsideAndAFreshOneStarted) {
  const DamageCase cases[] = {
      {"not a database", [](const std::string&) { return std::string(4096, 'x'); }},
      {"truncated to half", [](const std::string& sound) { return sound.substr(0, sound.size() / 2); }},
      {"truncated inside the header", [](const std::string& sound) { return sound.substr(0, 60); }},
      {"pages overwritten",
       [](std::string sound) {
         // Every 97th byte from offset 4096 onward becomes 0xFF, leaving the first 4096 bytes, and
         // with them the file header, as they were.
         for (size_t i = 4096; i < sound.size(); i += 97) sound[i] = '\xff';
         return sound;
       }},
  };
  // Console output is captured so that the message naming the kept copy can be checked after each
  // recovering open.
  app.process().console().startCapture();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // `soundFileBytes` removes the file after reading it, so each case begins from fresh sound
    // bytes written back in damaged form.
    const std::string damaged = c.damage(soundFileBytes());
    ASSERT_TRUE(fs::writeFileAtomically(file(), damaged));

    OpenReport reported;
    EXPECT_FALSE(Database::open(file(), OpenOptions{}, &reported)) << "only reported by default";
    EXPECT_TRUE(reported.damaged);
    EXPECT_EQ(fs::readFile(file()), damaged) << "nothing touched";

    OpenReport report;
    auto db = Database::open(file(), recovering(), &report);
    ASSERT_TRUE(db);
    EXPECT_TRUE(report.damaged);
    EXPECT_FALSE(report.error);
    ASSERT_TRUE(report.damagedCopy);
    EXPECT_EQ(report.damagedCopy->filename(), "test.sqlite.damaged");
    EXPECT_EQ(fs::readFile(*report.damagedCopy), damaged) << "the damaged bytes are kept as they were";
    auto lines = app.process().console().captured();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("kept as test.sqlite.damaged"), std::string::npos) << lines.back();
    EXPECT_TRUE(db->execute("CREATE TABLE fresh(v)"));
    auto tables = db->query("SELECT name FROM sqlite_master");
    EXPECT_EQ(tables->size(), 1u) << "an empty database was started";
    // The database is released before its file and the kept copy are removed, so the next case
    // writes to an empty spot.
    db.reset();
    fs::removeItem(*report.damagedCopy);
    fs::removeItem(file());
  }
}

TEST_F(SqliteDatabaseTest, ASecondDamagedFileDoesNotOverwriteTheFirstCopy) {
  // 2048 bytes of one letter are not a database; the second open must choose a new name,
  // `test.sqlite.damaged-2`, rather than overwrite the first copy.
  ASSERT_TRUE(fs::writeFileAtomically(file(), std::string(2048, 'a')));
  OpenReport first;
  ASSERT_TRUE(Database::open(file(), recovering(), &first));
  ASSERT_TRUE(fs::writeFileAtomically(file(), std::string(2048, 'b')));
  OpenReport second;
  ASSERT_TRUE(Database::open(file(), recovering(), &second));

  ASSERT_TRUE(first.damagedCopy && second.damagedCopy);
  EXPECT_NE(*first.damagedCopy, *second.damagedCopy);
  EXPECT_EQ(second.damagedCopy->filename(), "test.sqlite.damaged-2");
  EXPECT_EQ(fs::readFile(*first.damagedCopy), std::string(2048, 'a'));
  EXPECT_EQ(fs::readFile(*second.damagedCopy), std::string(2048, 'b'));
}

TEST_F(SqliteDatabaseTest, SoundEmptyAndUnopenableFilesAreNotDamaged) {
  const std::string sound = soundFileBytes();
  ASSERT_TRUE(fs::writeFileAtomically(file(), sound));
  OpenReport report;
  auto db = Database::open(file(), recovering(), &report);
  ASSERT_TRUE(db);
  EXPECT_FALSE(report.damaged);
  EXPECT_EQ(db->query("SELECT count(*) AS n FROM t")->front().integer("n"), 300);
  db.reset();

  // The same `report` is reused; each open must set `damaged` afresh rather than keep the value
  // from an earlier call.
  ASSERT_TRUE(fs::writeFileAtomically(file(), ""));
  EXPECT_TRUE(Database::open(file(), recovering(), &report));
  EXPECT_FALSE(report.damaged) << "an empty file is a new database";

  // A folder that does not exist makes the open fail as an error, with nothing marked as damage
  // and no copy made.
  auto nowhere = fs::documentsDirectory() / "missing-folder" / "x.sqlite";
  EXPECT_FALSE(Database::open(nowhere, recovering(), &report));
  EXPECT_FALSE(report.damaged);
  EXPECT_TRUE(report.error);
  EXPECT_FALSE(report.damagedCopy);
}

}  // namespace

namespace {

// A store opens in write-ahead-log mode with commits synchronised at checkpoints, whether its file is new (whose
// first page is written without waiting for the disk) or already holds data.
TEST_F(SqliteDatabaseTest, WriteAheadLogStoresKeepTheirSettingsNewOrNot) {
  OpenOptions options = recovering();
  options.journal = platform::storage::JournalMode::WriteAheadLog;
  // The first pass creates the file and its table; the second reopens the existing file. Each pass
  // inserts one row, hence the count of 2.
  for (const bool existing : {false, true}) {
    auto db = Database::open(file(), options);
    ASSERT_TRUE(db) << existing;
    const auto mode = db->query("SELECT journal_mode AS mode FROM pragma_journal_mode()");
    ASSERT_TRUE(mode && !mode->empty()) << existing;
    EXPECT_EQ((*mode)[0].text("mode"), "wal") << existing;
    const auto sync = db->query("SELECT synchronous AS level FROM pragma_synchronous()");
    ASSERT_TRUE(sync && !sync->empty()) << existing;
    // A `synchronous` level of 1 is SQLite's NORMAL.
    EXPECT_EQ((*sync)[0].integer("level"), 1) << existing << ": NORMAL";
    if (!existing) {
      EXPECT_TRUE(db->execute("CREATE TABLE t(id INTEGER PRIMARY KEY, body TEXT)"));
    }
    EXPECT_TRUE(db->execute("INSERT INTO t(body) VALUES ('kept')")) << existing;
  }
  auto db = Database::open(file(), options);
  const auto rows = db->query("SELECT count(*) AS n FROM t");
  ASSERT_TRUE(rows && !rows->empty());
  EXPECT_EQ((*rows)[0].integer("n"), 2);
}

}  // namespace
