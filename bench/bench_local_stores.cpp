// The app's local stores beside the same work done with SQLite directly, on the same schema, journal mode and
// durability setting, so that their ratio is the store's own cost. Every figure is wall time up to the moment
// the write is complete (committed, and as durable as the store's setting makes it): the object store writes
// on its own thread, so the calling thread's CPU time would leave the write out.
//
// The two sides of each ratio run interleaved in one run, taking turns at going first, and the ratio is that
// of their medians, so both meet the same machine load and a stray interruption counts for neither.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Interleaved.h"
#include "RunThenReport.h"
#include "core/network/PushMessageModel.h"
#include "core/storage/DBHelper.h"
#include "platform/runtime/Process.h"
#include "platform/storage/ObjectContext.h"
#include "platform/storage/ObjectStore.h"
#include "shell/PushManager.h"

namespace {

using namespace platform::storage;
using Clock = std::chrono::steady_clock;

// ---- Pushed notices: a pulled page through PushManager, against raw inserts of the same rows. ----

constexpr int kNoticePage = 20;
// The inbox already holds this many notices when a page arrives, as it does after months of pulls: each notice
// of the page is looked up among them.
constexpr int kEarlierNotices = 5000;

// The pushed-notice table exactly as the app's database makes it, with its index on "ID", which every insert
// keeps up to date on both sides.
constexpr const char* kRawNoticeSchema =
    "CREATE TABLE IF NOT EXISTS messageInfo(serial integer PRIMARY KEY AUTOINCREMENT, ID TEXT DEFAULT NULL, LogoUrl "
    "TEXT DEFAULT NULL, MessageTitle TEXT DEFAULT NULL, date TEXT, alert TEXT, geo TEXT, mid TEXT, isDelete Boolean "
    "DEFAULT 0, Reading Boolean DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS messageInfo_ID ON messageInfo(ID);";

// The notices of the page that starts at list id `first`, as the push list's reply brings them.
PushMessageListModel noticePage(int first) {
  PushMessageListModel page;
  for (int i = first; i < first + kNoticePage; ++i) {
    PushMessageModel item;
    item.id = "notice-" + std::to_string(i);
    item.mid = std::to_string(i);
    item.title = "周末咖啡 " + std::to_string(i);
    item.text = "买一送一, all weekend at the corner shop number " + std::to_string(i);
    item.cover_pic = "http://img.velmo.cn/p/" + std::to_string(i) + ".png";
    item.geo = "22.54,113.94";
    item.timestamp = std::to_string(1433131200000LL + i * 1000LL);  // milliseconds: stored as they come
    page.Data.push_back(std::move(item));
  }
  return page;
}

sqlite3* openRawNotices(const std::filesystem::path& file) {
  for (const char* suffix : {"", "-journal"}) std::filesystem::remove(file.string() + suffix);
  sqlite3* db = nullptr;
  // Opened as the app's database is: one thread at a time, no per-call mutex, SQLite's default rollback
  // journal and full synchronous commits.
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_exec(db, kRawNoticeSchema, nullptr, nullptr, nullptr);
  return db;
}

bool runRaw(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The rows of the page in one transaction, in the form the store gives them.
bool insertRawNotices(sqlite3* db, const PushMessageListModel& page) {
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO messageInfo(ID,LogoUrl,MessageTitle,date,alert,geo,mid) VALUES (?,?,?,?,?,?,?)",
                     -1, &insert, nullptr);
  bool ok = runRaw(db, "BEGIN");
  for (const auto& item : page.Data) {
    int column = 1;
    for (const auto* text :
         {&item.id, &item.cover_pic, &item.title, &item.timestamp, &item.text, &item.geo, &item.mid}) {
      sqlite3_bind_text(insert, column++, (*text)->c_str(), static_cast<int>((*text)->size()), SQLITE_STATIC);
    }
    ok = sqlite3_step(insert) == SQLITE_DONE && ok;
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  return runRaw(db, "COMMIT") && ok;
}

// Both sides start every page from the same inbox: the earlier notices and nothing else.
const std::string kDropLaterNotices = "DELETE FROM messageInfo WHERE serial > " + std::to_string(kEarlierNotices);

struct NoticeSides {
  platform::Process process;
  sqlite3* raw = nullptr;      // the baseline's own file beside the app's
  sqlite3* appFile = nullptr;  // a second connection to the app's file, only to reset it between pages
  PushMessageListModel page = noticePage(kEarlierNotices + 1);

  NoticeSides() {
    DBHelper::instance().upgradeDB();
    raw = openRawNotices(process.containerDirectory() / "Documents" / "raw.sqlite");
    for (int first = 1; first <= kEarlierNotices; first += kNoticePage) {
      PushMessageListModel earlier = noticePage(first);
      PushManager::storePushMessageList(earlier);
      insertRawNotices(raw, earlier);
    }
    sqlite3_open_v2(DBHelper::instance().filePath().c_str(), &appFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                    nullptr);
  }
  ~NoticeSides() {
    sqlite3_close(appFile);
    sqlite3_close(raw);
  }

  bool store() { return PushManager::storePushMessageList(page) == page.Data.size(); }
  bool storeRaw() { return insertRawNotices(raw, page); }
  void resetStore() { runRaw(appFile, kDropLaterNotices.c_str()); }
  void resetRaw() { runRaw(raw, kDropLaterNotices.c_str()); }
};

void BM_StorePushPage_PushManager(benchmark::State& state) {
  NoticeSides sides;
  for (auto _ : state) {
    if (!sides.store()) state.SkipWithError("store failed");
    state.PauseTiming();
    sides.resetStore();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kNoticePage);
}
BENCHMARK(BM_StorePushPage_PushManager)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StorePushPage_RawSqlite(benchmark::State& state) {
  NoticeSides sides;
  for (auto _ : state) {
    if (!sides.storeRaw()) state.SkipWithError("insert failed");
    state.PauseTiming();
    sides.resetRaw();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kNoticePage);
}
BENCHMARK(BM_StorePushPage_RawSqlite)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- The object store: saving many objects and reading the newest page, against raw SQLite. ----

constexpr int kInsertCount = 10000;
constexpr int kPagedCount = 100000;
constexpr size_t kPage = 20;

struct Note {
  static constexpr TextAttribute title{"title"};
  static constexpr IntegerAttribute time{"time"};
  static constexpr TextAttribute body{"body"};
  static constexpr BooleanAttribute read{"read"};
  static constexpr DoubleAttribute score{"score"};
  static const EntityDescription& entity() {
    static const EntityDescription e("Note", {title, time, body, read, score}, {{"time"}});
    return e;
  }
};

// The table the object store makes for Note, for the raw side.
constexpr const char* kRawSchema =
    "CREATE TABLE IF NOT EXISTS \"Note\" (\"_pk\" INTEGER PRIMARY KEY, \"title\" TEXT, \"time\" INTEGER, \"body\" "
    "TEXT, \"read\" INTEGER, \"score\" REAL);"
    "CREATE INDEX IF NOT EXISTS \"Note_time\" ON \"Note\" (\"time\");";

std::string bodyOf(int i) { return "message body number " + std::to_string(i) + " with a little text"; }

std::filesystem::path freshFile(platform::Process& process, const char* name) {
  std::filesystem::path file = process.containerDirectory() / "Documents" / name;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  return file;
}

void fillThroughStore(ObjectContext& context, int count, int timeBase) {
  for (int i = 0; i < count; ++i) {
    ObjectPtr note = context.create(Note::entity());
    note->set(Note::title, "title " + std::to_string(i));
    note->set(Note::time, int64_t{timeBase + i});
    note->set(Note::body, bodyOf(i));
    note->set(Note::read, i % 2 == 0);
    note->set(Note::score, i * 0.5);
  }
}

sqlite3* openRaw(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  // Opened as the store opens its connections: one thread at a time, no per-call mutex.
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  sqlite3_exec(db, kRawSchema, nullptr, nullptr, nullptr);
  return db;
}

void insertRaw(sqlite3* db, int count, int timeBase) {
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO Note(title, time, body, read, score) VALUES (?, ?, ?, ?, ?)", -1, &insert,
                     nullptr);
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (int i = 0; i < count; ++i) {
    std::string title = "title " + std::to_string(i);
    std::string body = bodyOf(i);
    sqlite3_bind_text(insert, 1, title.c_str(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, timeBase + i);
    sqlite3_bind_text(insert, 3, body.c_str(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 4, i % 2 == 0);
    sqlite3_bind_double(insert, 5, i * 0.5);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(insert);
}

void BM_Save10000_ObjectStore(benchmark::State& state) {
  platform::Process process;
  for (auto _ : state) {
    state.PauseTiming();
    auto store = std::make_unique<ObjectStore>(freshFile(process, "save.sqlite"),
                                               std::vector<const EntityDescription*>{&Note::entity()});
    state.ResumeTiming();
    fillThroughStore(store->mainContext(), kInsertCount, 0);
    if (!store->mainContext().saveAndWait().success) state.SkipWithError("save failed");
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kInsertCount);
}
BENCHMARK(BM_Save10000_ObjectStore)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Save10000_RawSqlite(benchmark::State& state) {
  platform::Process process;
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = openRaw(freshFile(process, "raw.sqlite"));
    state.ResumeTiming();
    insertRaw(db, kInsertCount, 0);
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kInsertCount);
}
BENCHMARK(BM_Save10000_RawSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

struct PagedStore {
  std::unique_ptr<ObjectStore> store;
  FetchRequest newest{Note::entity()};

  explicit PagedStore(platform::Process& process) {
    store = std::make_unique<ObjectStore>(freshFile(process, "page.sqlite"),
                                          std::vector<const EntityDescription*>{&Note::entity()});
    fillThroughStore(store->mainContext(), kPagedCount, 1000);
    store->mainContext().saveAndWait();
    newest.sort = SortDescriptor(Note::time, SortOrder::Descending);
    newest.fetchLimit = kPage;
  }
  bool readPage() {
    auto page = store->mainContext().execute(newest);
    bool right = page && page->size() == kPage && page->front()->get(Note::time) == 1000 + kPagedCount - 1;
    benchmark::DoNotOptimize(page);
    return right;
  }
};

struct PagedRaw {
  sqlite3* db = nullptr;
  sqlite3_stmt* page = nullptr;

  explicit PagedRaw(platform::Process& process) {
    db = openRaw(freshFile(process, "rawpage.sqlite"));
    insertRaw(db, kPagedCount, 1000);
    sqlite3_prepare_v2(db, "SELECT _pk, title, time, body, read, score FROM Note ORDER BY time DESC, _pk DESC LIMIT ?",
                       -1, &page, nullptr);
  }
  ~PagedRaw() {
    sqlite3_finalize(page);
    sqlite3_close(db);
  }
  bool readPage() {
    sqlite3_bind_int64(page, 1, kPage);
    size_t rows = 0;
    int64_t first = 0;
    while (sqlite3_step(page) == SQLITE_ROW) {
      std::string title(reinterpret_cast<const char*>(sqlite3_column_text(page, 1)));
      int64_t time = sqlite3_column_int64(page, 2);
      std::string body(reinterpret_cast<const char*>(sqlite3_column_text(page, 3)));
      benchmark::DoNotOptimize(title);
      benchmark::DoNotOptimize(body);
      if (rows++ == 0) first = time;
    }
    sqlite3_reset(page);
    return rows == kPage && first == 1000 + kPagedCount - 1;
  }
};

void BM_NewestPageOf100000_ObjectStore(benchmark::State& state) {
  platform::Process process;
  PagedStore paged(process);
  for (auto _ : state) {
    if (!paged.readPage()) state.SkipWithError("wrong page");
  }
}
BENCHMARK(BM_NewestPageOf100000_ObjectStore)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_NewestPageOf100000_RawSqlite(benchmark::State& state) {
  platform::Process process;
  PagedRaw paged(process);
  for (auto _ : state) {
    if (!paged.readPage()) state.SkipWithError("wrong page");
  }
}
BENCHMARK(BM_NewestPageOf100000_RawSqlite)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- The ratios, each from one interleaved run. ----

using bench_support::Side;

// Median wall seconds of the store's side over the raw one's.
double interleavedRatio(int rounds, const Side& store, const Side& raw, bool& failed) {
  const auto [s, r] = bench_support::interleaved(rounds, store, raw, failed);
  std::printf("  median wall time: store %.1f us, raw SQLite %.1f us\n", s * 1e6, r * 1e6);
  return s / r;
}

bool gAnySideFailed = false;

void printRatio(const char* name, double ratio, bool failed, const char* target) {
  gAnySideFailed = gAnySideFailed || failed;
  if (failed) std::printf("(%s: a side failed; the figure below is not a measurement)\n", name);
  std::printf("RATIO %s: %.2f (target <= %s)\n", name, ratio, target);
}

void printRatios() {
  {
    NoticeSides sides;
    bool failed = false;
    double ratio = interleavedRatio(201, Side{[&] { return sides.store(); }, [] {}, [&] { sides.resetStore(); }},
                                    Side{[&] { return sides.storeRaw(); }, [] {}, [&] { sides.resetRaw(); }}, failed);
    printRatio("store 20 pushed notices into an inbox of 5000 / raw SQLite", ratio, failed, "1.3");
  }
  {
    platform::Process process;
    std::unique_ptr<ObjectStore> store;
    sqlite3* db = nullptr;
    bool failed = false;
    Side storeSide{[&] {
                     fillThroughStore(store->mainContext(), kInsertCount, 0);
                     return store->mainContext().saveAndWait().success;
                   },
                   [&] {
                     store = std::make_unique<ObjectStore>(freshFile(process, "save.sqlite"),
                                                           std::vector<const EntityDescription*>{&Note::entity()});
                   },
                   [&] { store.reset(); }};
    Side rawSide{[&] {
                   insertRaw(db, kInsertCount, 0);
                   return true;
                 },
                 [&] { db = openRaw(freshFile(process, "raw.sqlite")); }, [&] { sqlite3_close(db); }};
    double ratio = interleavedRatio(31, storeSide, rawSide, failed);
    printRatio("object store save 10000 / raw SQLite", ratio, failed, "none");
  }
  {
    platform::Process process;
    PagedStore store(process);
    PagedRaw raw(process);
    bool failed = false;
    double ratio =
        interleavedRatio(2001, Side{[&] { return store.readPage(); }}, Side{[&] { return raw.readPage(); }}, failed);
    printRatio("object store newest page of 100000 / raw SQLite", ratio, failed, "none");
  }
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksThenReport(argc, argv, [] {
    printRatios();
    return gAnySideFailed ? 1 : 0;
  });
}
