/*
 * Wraps one SQLite prepared statement: binds parameters, steps it, reads the columns of the
 * current row and copies rows out as Row values. Every failed bind or step goes through fail(),
 * which stores the error in error_, so lastError always reflects the latest failure. The handle is
 * owned: it is finalized on destruction and on move assignment. A moved-from statement has no
 * handle and no database, so its later calls fail with a misuse error. row() collects the column
 * names once and shares them with every Row it copies out.
 */
#include "platform/storage/Statement.h"

#include <sqlite3.h>

#include <utility>

#include "platform/storage/Database.h"

namespace platform::storage {

Statement::Statement(sqlite3_stmt* statement, Database* database) : statement_(statement), database_(database) {}

Statement::~Statement() { finalize(); }

Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)),
      database_(std::exchange(other.database_, nullptr)),
      error_(std::move(other.error_)),
      names_(std::move(other.names_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // Releases the handle this statement held before taking the other's; the self-move check keeps
    // this from finalizing the very handle it would take.
    finalize();
    statement_ = std::exchange(other.statement_, nullptr);
    database_ = std::exchange(other.database_, nullptr);
    error_ = std::move(other.error_);
    names_ = std::move(other.names_);
  }
  return *this;
}

void Statement::finalize() {
  if (statement_) sqlite3_finalize(statement_);
  // Cleared so a later finalize, such as the destructor's after a move, does not finalize the same
  // handle twice.
  statement_ = nullptr;
}

void Statement::fail() {
  // A default-made or moved-from statement has no database to ask, so it records SQLITE_MISUSE
  // with its own message instead.
  if (database_) {
    error_ = database_->lastError();
  } else {
    error_ = StorageError{kSqliteErrorDomain, SQLITE_MISUSE, "statement not prepared"};
  }
}

bool Statement::bind(int index, const SqlValue& value) {
  // The variant's active alternative picks the binder; std::monostate falls through to binding
  // NULL.
  if (const auto* i = std::get_if<int64_t>(&value)) return bindInteger(index, *i);
  if (const auto* d = std::get_if<double>(&value)) return bindDouble(index, *d);
  if (const auto* s = std::get_if<std::string>(&value)) return bindText(index, *s);
  return bindNull(index);
}

bool Statement::checked(int rc) {
  if (rc == SQLITE_OK) return true;
  fail();
  return false;
}

bool Statement::bindNull(int index) {
  // Without a handle nothing is passed to SQLite; checked() still records the error and returns
  // false.
  if (!statement_) return checked(SQLITE_MISUSE);
  return checked(sqlite3_bind_null(statement_, index));
}

bool Statement::bindInteger(int index, int64_t value) {
  if (!statement_) return checked(SQLITE_MISUSE);
  return checked(sqlite3_bind_int64(statement_, index, value));
}

bool Statement::bindDouble(int index, double value) {
  if (!statement_) return checked(SQLITE_MISUSE);
  return checked(sqlite3_bind_double(statement_, index, value));
}

bool Statement::bindText(int index, std::string_view text) {
  if (!statement_) return checked(SQLITE_MISUSE);
  // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the view may end right after
  // the call. The explicit byte length keeps any embedded NUL bytes.
  return checked(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

bool Statement::bindAll(std::initializer_list<SqlValue> values) {
  // Stops at the first failed bind and leaves earlier parameters bound: for {1, "a", 2.5}, a
  // failure on parameter 2 leaves parameter 3 unbound.
  int index = 1;
  for (const auto& value : values) {
    if (!bind(index++, value)) return false;
  }
  return true;
}

bool Statement::bindAll(const std::vector<SqlValue>& values) {
  int index = 1;
  for (const auto& value : values) {
    if (!bind(index++, value)) return false;
  }
  return true;
}

Statement::Step Statement::step() {
  if (!statement_) {
    fail();
    return Step::Failed;
  }
  int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return Step::Row;
  if (rc == SQLITE_DONE) return Step::Done;
  fail();
  // The failed step leaves the statement needing a reset before any further use.
  sqlite3_reset(statement_);
  return Step::Failed;
}

bool Statement::run() {
  for (;;) {
    // Rows are stepped over and discarded until SQLite reports done.
    Step s = step();
    if (s == Step::Done) return true;
    if (s == Step::Failed) return false;
  }
}

std::optional<std::vector<Row>> Statement::rows() {
  std::vector<Row> result;
  for (;;) {
    Step s = step();
    if (s == Step::Done) return result;
    // Rows already collected are dropped, so a caller gets either every row or none.
    if (s == Step::Failed) return std::nullopt;
    result.push_back(row());
  }
}

void Statement::reset() {
  if (!statement_) return;
  sqlite3_reset(statement_);
  // sqlite3_reset alone keeps earlier bindings; clearing them makes unbound parameters read as
  // NULL on the next run.
  sqlite3_clear_bindings(statement_);
}

int Statement::columnCount() const { return statement_ ? sqlite3_column_count(statement_) : 0; }

int Statement::columnIndex(std::string_view name) const {
  // Linear search by exact byte comparison, returning the first match. An invalid statement has 0
  // columns, so any name gives -1.
  int count = columnCount();
  for (int i = 0; i < count; ++i) {
    const char* column = sqlite3_column_name(statement_, i);
    if (column && name == column) return i;
  }
  return -1;
}

bool Statement::isNull(int index) const {
  // Covers the -1 from columnIndex, so the by-name readers return none for an unknown name.
  if (!statement_ || index < 0 || index >= columnCount()) return true;
  return sqlite3_column_type(statement_, index) == SQLITE_NULL;
}

SqlValue Statement::value(int index) const {
  if (isNull(index)) return std::monostate{};
  // Any type other than integer or float is read through text().
  switch (sqlite3_column_type(statement_, index)) {
    case SQLITE_INTEGER:
      return static_cast<int64_t>(sqlite3_column_int64(statement_, index));
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement_, index);
    default:
      // Cannot be none here, since isNull was false just above.
      return *text(index);
  }
}

std::optional<std::string> Statement::text(int index) const {
  if (isNull(index)) return std::nullopt;
  // The text is fetched before its byte count, so the count is that of the text returned.
  const unsigned char* bytes = sqlite3_column_text(statement_, index);
  int size = sqlite3_column_bytes(statement_, index);
  if (!bytes) return std::string();
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
}

std::optional<int64_t> Statement::integer(int index) const {
  if (isNull(index)) return std::nullopt;
  // SQLite converts other types: a float is truncated toward zero (3.9 reads as 3), and a text
  // reads by its leading number, so "12abc" gives 12.
  return static_cast<int64_t>(sqlite3_column_int64(statement_, index));
}

std::optional<double> Statement::real(int index) const {
  if (isNull(index)) return std::nullopt;
  return sqlite3_column_double(statement_, index);
}

Row Statement::row() const {
  int count = columnCount();
  // Names are read only on the first call, and every later Row shares the same vector. A column
  // without a name gets an empty string.
  if (!names_) {
    auto names = std::make_shared<std::vector<std::string>>();
    for (int i = 0; i < count; ++i) {
      const char* column = sqlite3_column_name(statement_, i);
      names->push_back(column ? column : "");
    }
    names_ = std::move(names);
  }
  std::vector<SqlValue> values;
  values.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) values.push_back(value(i));
  return Row(names_, std::move(values));
}

}  // namespace platform::storage
