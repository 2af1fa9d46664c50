#include "platform/storage/Database.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>

#include "platform/fs/FileManager.h"
#include "platform/runtime/Console.h"

namespace platform::storage {
namespace {

// The files SQLite keeps beside a database; they belong to it and go where it goes.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

StorageError errorOf(sqlite3* db, int fallbackCode) {
  if (!db) return StorageError{kSqliteErrorDomain, fallbackCode, sqlite3_errstr(fallbackCode)};
  return StorageError{kSqliteErrorDomain, sqlite3_errcode(db), sqlite3_errmsg(db)};
}

bool isDamageCode(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

enum class Soundness { Sound, Damaged, Unreadable };

// Reads the schema (which fails on a file that is not a database) and, when asked, every page.
Soundness checkFile(sqlite3* db, bool checkIntegrity, StorageError& error) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &statement, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (rc != SQLITE_ROW) {
    error = errorOf(db, rc);
    return isDamageCode(rc) ? Soundness::Damaged : Soundness::Unreadable;
  }
  if (!checkIntegrity) return Soundness::Sound;

  statement = nullptr;
  rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  Soundness result = Soundness::Sound;
  if (rc == SQLITE_ROW) {
    const unsigned char* answer = sqlite3_column_text(statement, 0);
    if (!answer || std::string_view(reinterpret_cast<const char*>(answer)) != "ok") {
      error = StorageError{kSqliteErrorDomain, SQLITE_CORRUPT, "integrity check failed"};
      result = Soundness::Damaged;
    }
  } else {
    error = errorOf(db, rc);
    result = isDamageCode(rc) ? Soundness::Damaged : Soundness::Unreadable;
  }
  sqlite3_finalize(statement);
  return result;
}

// The first of "<name>.damaged", "<name>.damaged-2", ... that is free together with its companion files, so
// that no earlier kept copy is ever overwritten.
std::filesystem::path freeDamagedName(const std::filesystem::path& file) {
  for (int n = 1;; ++n) {
    std::filesystem::path candidate = file;
    candidate += n == 1 ? ".damaged" : ".damaged-" + std::to_string(n);
    bool taken = fs::exists(candidate);
    for (const char* suffix : kCompanionSuffixes) {
      std::filesystem::path companion = candidate;
      companion += suffix;
      taken = taken || fs::exists(companion);
    }
    if (!taken) return candidate;
  }
}

bool moveAside(const std::filesystem::path& file, std::filesystem::path& kept) {
  kept = freeDamagedName(file);
  if (!fs::moveItem(file, kept)) return false;
  fs::makeOwnerOnly(kept);
  for (const char* suffix : kCompanionSuffixes) {
    std::filesystem::path from = file;
    from += suffix;
    std::filesystem::path to = kept;
    to += suffix;
    if (fs::exists(from) && fs::moveItem(from, to)) fs::makeOwnerOnly(to);
  }
  return true;
}

// SQLite hands each new connection a block for its first twenty pages and writes a header into every one of
// them, so that each open touches some 90 KB before it reads anything; the app opens and closes connections often
// and reads a few pages each time. Pages are allocated as they are needed instead. This must come before SQLite's
// first use in the process (later it is refused and changes nothing).
void configureSqliteOnce() {
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    return true;
  }();
  (void)configured;
}

// The database and its companion files (in the order of kCompanionSuffixes) as one look found them.
using FoundFiles = std::array<fs::EntryLook, 1 + std::size(kCompanionSuffixes)>;

FoundFiles lookAtFiles(const std::filesystem::path& file) {
  FoundFiles found;
  found[0] = fs::lookAt(file);
  for (size_t i = 0; i < std::size(kCompanionSuffixes); ++i) {
    std::filesystem::path companion = file;
    companion += kCompanionSuffixes[i];
    found[i + 1] = fs::lookAt(companion);
  }
  return found;
}

// `found` is how the files were just seen, when nothing has moved them since; without it they are looked at
// again.
sqlite3* openConnection(const std::filesystem::path& file, const OpenOptions& options, StorageError& error,
                        const FoundFiles* found) {
  configureSqliteOnce();
  // SQLite makes a new database 0644 whatever the umask, and its journal files with the database's mode: an
  // owner-only file made first (an empty file is an empty database) keeps all of them owner-only. Files of an
  // older run are narrowed too. Failures here are left to SQLite's own open to report. Files already as they
  // should be are left alone: the notices' database is opened for every operation.
  const FoundFiles seen = found ? *found : lookAtFiles(file);
  if (seen[0].kind != fs::EntryKind::File || !seen[0].ownerOnly) fs::createOwnerOnlyFile(file);
  for (size_t i = 0; i < std::size(kCompanionSuffixes); ++i) {
    if (seen[i + 1].kind == fs::EntryKind::None || seen[i + 1].ownerOnly) continue;
    std::filesystem::path companion = file;
    companion += kCompanionSuffixes[i];
    fs::makeOwnerOnly(companion);
  }
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(file.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
  // Before anything is read: a file already in write-ahead mode opens its log at the first read, and only a
  // connection that is exclusive by then keeps the log's index in its own memory.
  if (rc == SQLITE_OK && options.onlyConnection) {
    rc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    error = errorOf(db, rc);
    sqlite3_close_v2(db);
    return nullptr;
  }
  return db;
}

}  // namespace

std::unique_ptr<Database> Database::open(const std::filesystem::path& file, const OpenOptions& options,
                                         OpenReport* report) {
  OpenReport local;
  OpenReport& out = report ? *report : local;
  out = OpenReport{};

  StorageError error;
  // A link (out of the container, say), a folder or a FIFO where the database or one of its files belongs is
  // damage: SQLite would write through the link, fail on the folder and wait on the FIFO.
  const FoundFiles found = lookAtFiles(file);
  const bool foreign = std::any_of(found.begin(), found.end(),
                                   [](const fs::EntryLook& look) { return look.kind == fs::EntryKind::Other; });
  if (foreign) {
    out.damaged = true;
    out.error = StorageError{kSqliteErrorDomain, SQLITE_CANTOPEN, "not a file"};
    if (options.damage == DamageHandling::Report) return nullptr;
    std::filesystem::path kept;
    if (fs::entryKind(file) == fs::EntryKind::None || !moveAside(file, kept)) {
      // Only a companion is foreign: it goes aside on its own.
      for (const char* suffix : kCompanionSuffixes) {
        std::filesystem::path companion = file;
        companion += suffix;
        if (fs::entryKind(companion) == fs::EntryKind::Other) fs::keepDamaged(companion);
      }
    }
    if (!kept.empty()) out.damagedCopy = kept;
    consoleLog("database %s was not a file; %s%s, starting an empty one", file.filename().c_str(),
               kept.empty() ? "its files set aside" : "kept as ", kept.empty() ? "" : kept.filename().c_str());
  }
  sqlite3* db = openConnection(file, options, error, foreign ? nullptr : &found);
  if (!db) {
    out.error = error;
    return nullptr;
  }
  sqlite3_busy_timeout(db, static_cast<int>(options.busyTimeout.count()));

  Soundness soundness = checkFile(db, options.checkIntegrity, error);
  if (soundness == Soundness::Unreadable) {
    sqlite3_close_v2(db);
    out.error = error;
    return nullptr;
  }
  if (soundness == Soundness::Damaged) {
    sqlite3_close_v2(db);
    db = nullptr;
    out.damaged = true;
    out.error = error;
    if (options.damage == DamageHandling::Report) return nullptr;
    std::filesystem::path kept;
    if (!moveAside(file, kept)) {
      out.error = StorageError{kSqliteErrorDomain, SQLITE_CANTOPEN, "damaged file could not be moved aside"};
      return nullptr;
    }
    out.damagedCopy = kept;
    consoleLog("database %s was damaged (%s); kept as %s, starting an empty one", file.filename().c_str(),
               error.description.c_str(), kept.filename().c_str());
    db = openConnection(file, options, error, nullptr);
    if (!db) {
      out.error = error;
      return nullptr;
    }
    sqlite3_busy_timeout(db, static_cast<int>(options.busyTimeout.count()));
  }

  std::unique_ptr<Database> database(new Database(db, file));
  if (options.journal == JournalMode::WriteAheadLog) {
    // A new file turns to WAL by writing its first page in a rollback-journal commit. It holds nothing yet, so
    // that commit does not wait for the disk: a crash leaves it empty or damaged, and a damaged file is set aside
    // and started afresh like any other. Every later commit keeps the setting below.
    const auto pages = database->query("SELECT page_count AS pages FROM pragma_page_count()");
    if (pages && !pages->empty() && (*pages)[0].integer("pages") == 0) database->execute("PRAGMA synchronous=OFF");
    auto mode = database->query("PRAGMA journal_mode=WAL");
    // WAL makes a commit durable at the next checkpoint rather than at once; a crash loses at most the last
    // commits, never the file.
    if (!mode || !database->execute("PRAGMA synchronous=NORMAL")) {
      out.error = database->lastError();
      return nullptr;
    }
    if (options.onlyConnection) {
      // An index an earlier run shared is read by nobody now that this connection holds the file.
      std::filesystem::path shared = file;
      shared += "-shm";
      if (fs::entryKind(shared) == fs::EntryKind::File) fs::removeItem(shared);
    }
  }
  if (out.damaged) out.error.reset();
  return database;
}

Database::Database(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {}

Database::~Database() {
  cache_.clear();
  if (db_) sqlite3_close_v2(db_);
}

Statement Database::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(statement);
    Statement invalid(nullptr, this);
    invalid.error_ = lastError();
    return invalid;
  }
  return Statement(statement, this);
}

Statement& Database::cached(std::string_view sql) {
  auto it = cache_.find(std::string(sql));
  if (it == cache_.end() || !it->second->isValid()) {
    auto statement = std::make_unique<Statement>(prepare(sql));
    it = cache_.insert_or_assign(std::string(sql), std::move(statement)).first;
  } else {
    it->second->reset();
  }
  return *it->second;
}

bool Database::execute(std::string_view sql, std::initializer_list<SqlValue> values) {
  Statement statement = prepare(sql);
  return statement.bindAll(values) && statement.run();
}

std::optional<std::vector<Row>> Database::query(std::string_view sql, std::initializer_list<SqlValue> values) {
  Statement statement = prepare(sql);
  if (!statement.bindAll(values)) return std::nullopt;
  return statement.rows();
}

bool Database::begin() { return execute("BEGIN"); }
bool Database::beginImmediate() { return execute("BEGIN IMMEDIATE"); }
bool Database::commit() { return execute("COMMIT"); }
bool Database::rollback() { return execute("ROLLBACK"); }
bool Database::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

void Database::leaveCheckpointToNextOpen() {
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
}

bool Database::canWrite(const std::filesystem::path& file) {
  if (::access(file.c_str(), W_OK) != 0) return false;
  for (const char* suffix : kCompanionSuffixes) {
    std::filesystem::path companion = file;
    companion += suffix;
    if (::access(companion.c_str(), W_OK) != 0 && errno != ENOENT) return false;
  }
  return true;
}

int64_t Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }
int Database::changes() const { return sqlite3_changes(db_); }
StorageError Database::lastError() const { return errorOf(db_, SQLITE_ERROR); }

}  // namespace platform::storage
