#pragma once

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/storage/Row.h"
#include "platform/storage/SqlValue.h"
#include "platform/storage/Statement.h"
#include "platform/storage/StorageError.h"

struct sqlite3;

namespace platform::storage {

enum class JournalMode {
  Rollback,       // SQLite's default: for files opened and closed around each operation
  WriteAheadLog,  // for stores written often: commits are cheap
};

enum class DamageHandling {
  Report,                  // a damaged file is only reported; nothing is opened
  MoveAsideAndStartFresh,  // the damaged file is kept under a new name and an empty one is started
};

struct OpenOptions {
  JournalMode journal = JournalMode::Rollback;
  // Whether the whole file is checked at open ("PRAGMA quick_check") besides the header. The check reads every
  // page, so a store opened many times in a run does it only the first time.
  bool checkIntegrity = true;
  DamageHandling damage = DamageHandling::Report;
  std::chrono::milliseconds busyTimeout{5000};
  // The connection is the file's only one for as long as it is open (SQLite's exclusive locking mode, set
  // before the first read). A write-ahead log then keeps its index in this process's memory rather than in the
  // mapped "-shm" file, whose pages end the process with SIGBUS when touched after the file became unwritable.
  // Any other connection to the file, in this process or another, finds it busy.
  bool onlyConnection = false;
};

// What happened at open, besides the database itself.
struct OpenReport {
  std::optional<StorageError> error;  // why nothing was opened
  bool damaged = false;               // the file was not a sound database
  // Where the damaged file (and its journal files) now are, when it was moved aside.
  std::optional<std::filesystem::path> damagedCopy;
};

// One open SQLite connection (RAII: closed when destroyed). SQL texts come from code only; every value is a
// bound parameter. Used by one thread at a time: a caller that shares a database between threads serialises
// its use, since the connection is opened without SQLite's own per-call mutex.
class Database {
 public:
  // Opens (creating) the file. None when it could not be opened or was damaged; `report` says which, and
  // where a damaged file went. A file that is not a database, or fails the check, is damaged; a file that
  // cannot be opened at all (missing folder, no permission) is not, and is left as it is.
  static std::unique_ptr<Database> open(const std::filesystem::path& file, const OpenOptions& options,
                                        OpenReport* report = nullptr);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::filesystem::path& file() const { return file_; }

  // An invalid statement (see lastError) when the text does not prepare.
  Statement prepare(std::string_view sql);
  // A statement kept prepared for the life of the database, reset and unbound, for statements run often.
  // The reference stays valid until the database closes; one use at a time.
  Statement& cached(std::string_view sql);

  // Runs one statement with its values bound; true when it finished without error.
  bool execute(std::string_view sql, std::initializer_list<SqlValue> values = {});
  // The rows of one statement; none when it failed.
  std::optional<std::vector<Row>> query(std::string_view sql, std::initializer_list<SqlValue> values = {});

  bool begin();  // deferred: a read snapshot, or a write once the first change is made
  bool beginImmediate();
  bool commit();
  bool rollback();
  bool inTransaction() const;

  // The write-ahead log stays as it is when this connection closes, for the next open to take in: a checkpoint
  // into a file that can no longer be written (a file system turned read-only, an immutable file) would fail
  // partway, and with a shared index (see OpenOptions::onlyConnection) write through mapped memory, which ends
  // the process with SIGBUS.
  void leaveCheckpointToNextOpen();
  // Whether the database file and the companion files it has can be written now, by anyone: a read-only file
  // system and an immutable file refuse the super-user too. A database file gone from its name is no longer
  // where the next open looks, so it cannot be written either. Any thread.
  static bool canWrite(const std::filesystem::path& file);

  int64_t lastInsertRowId() const;
  int changes() const;
  StorageError lastError() const;

 private:
  friend class Statement;
  Database(sqlite3* db, std::filesystem::path file);

  sqlite3* db_ = nullptr;
  std::filesystem::path file_;
  std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
};

}  // namespace platform::storage
