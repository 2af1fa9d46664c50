#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/Row.h"
#include "platform/storage/SqlValue.h"
#include "platform/storage/StorageError.h"

struct sqlite3_stmt;

namespace platform::storage {

class Database;

// A prepared statement of one database. Values reach SQLite only as bound parameters; the statement's text is
// fixed in code. A statement that failed to prepare is invalid: binding does nothing and stepping fails.
// Used by one thread at a time, like its database; it must not outlive the database.
class Statement {
 public:
  enum class Step { Row, Done, Failed };

  Statement() = default;
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool isValid() const { return statement_ != nullptr; }

  // Parameters count from 1. False when the index is out of range or the statement is invalid.
  bool bind(int index, const SqlValue& value);
  // The same without making a SqlValue first; the text is copied.
  bool bindNull(int index);
  bool bindInteger(int index, int64_t value);
  bool bindDouble(int index, double value);
  bool bindText(int index, std::string_view text);
  // Binds the values to parameters 1, 2, ... in order.
  bool bindAll(std::initializer_list<SqlValue> values);
  bool bindAll(const std::vector<SqlValue>& values);

  Step step();
  // Runs a statement that returns no rows; true when it finished without error.
  bool run();
  // Every remaining row; none when a step failed.
  std::optional<std::vector<Row>> rows();
  // Back to before the first step, with every parameter unbound.
  void reset();

  // Columns of the current row, by index (from 0) or by the name the statement gives them. A missing column
  // or NULL reads as none.
  int columnCount() const;
  int columnIndex(std::string_view name) const;  // -1 when there is none
  bool isNull(int index) const;
  SqlValue value(int index) const;
  std::optional<std::string> text(int index) const;
  std::optional<int64_t> integer(int index) const;
  std::optional<double> real(int index) const;
  std::optional<std::string> text(std::string_view name) const { return text(columnIndex(name)); }
  std::optional<int64_t> integer(std::string_view name) const { return integer(columnIndex(name)); }
  std::optional<double> real(std::string_view name) const { return real(columnIndex(name)); }
  // The current row, copied out.
  Row row() const;

  // The error of the last failed prepare, bind or step.
  const StorageError& lastError() const { return error_; }

 private:
  friend class Database;
  Statement(sqlite3_stmt* statement, Database* database);
  void fail();
  bool checked(int rc);
  void finalize();

  sqlite3_stmt* statement_ = nullptr;
  Database* database_ = nullptr;
  StorageError error_;
  mutable std::shared_ptr<const std::vector<std::string>> names_;  // made on the first row() call
};

}  // namespace platform::storage
