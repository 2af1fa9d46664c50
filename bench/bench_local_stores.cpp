// Saving and paging through the object store beside the same work done with SQLite directly, on the same
// schema, journal mode and durability setting, so that their ratio is the store's own cost.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "platform/runtime/Process.h"
#include "platform/storage/ObjectContext.h"
#include "platform/storage/ObjectStore.h"

namespace {

using namespace platform::storage;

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
BENCHMARK(BM_Save10000_ObjectStore)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_Save10000_RawSqlite)->Unit(benchmark::kMillisecond);

void BM_NewestPageOf100000_ObjectStore(benchmark::State& state) {
  platform::Process process;
  auto store = std::make_unique<ObjectStore>(freshFile(process, "page.sqlite"),
                                             std::vector<const EntityDescription*>{&Note::entity()});
  ObjectContext& context = store->mainContext();
  fillThroughStore(context, kPagedCount, 1000);
  context.saveAndWait();
  FetchRequest newest(Note::entity());
  newest.sort = SortDescriptor(Note::time, SortOrder::Descending);
  newest.fetchLimit = kPage;
  for (auto _ : state) {
    auto page = context.execute(newest);
    if (!page || page->size() != kPage || page->front()->get(Note::time) != 1000 + kPagedCount - 1) {
      state.SkipWithError("wrong page");
    }
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_NewestPageOf100000_ObjectStore)->Unit(benchmark::kMicrosecond);

void BM_NewestPageOf100000_RawSqlite(benchmark::State& state) {
  platform::Process process;
  sqlite3* db = openRaw(freshFile(process, "rawpage.sqlite"));
  insertRaw(db, kPagedCount, 1000);
  sqlite3_stmt* page = nullptr;
  sqlite3_prepare_v2(db, "SELECT _pk, title, time, body, read, score FROM Note ORDER BY time DESC, _pk DESC LIMIT ?",
                     -1, &page, nullptr);
  for (auto _ : state) {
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
    if (rows != kPage || first != 1000 + kPagedCount - 1) state.SkipWithError("wrong page");
  }
  sqlite3_finalize(page);
  sqlite3_close(db);
}
BENCHMARK(BM_NewestPageOf100000_RawSqlite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
