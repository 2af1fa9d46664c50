#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/SqlValue.h"

namespace platform::storage {

// One result row copied out of a statement, so that it outlives the statement and the open database. Columns
// are found by the names the statement gave them.
class Row {
 public:
  Row() = default;
  Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<SqlValue> values);

  bool hasColumn(std::string_view name) const;
  // The value of the first column of that name; NULL when there is no such column.
  const SqlValue& value(std::string_view name) const;
  // Numbers as their decimal text; none for NULL or a missing column.
  std::optional<std::string> text(std::string_view name) const;
  // Texts as SQLite reads them as numbers (leading number, else 0); none for NULL or a missing column.
  std::optional<int64_t> integer(std::string_view name) const;

  const std::vector<std::string>& columnNames() const;
  const std::vector<SqlValue>& values() const { return values_; }

 private:
  std::shared_ptr<const std::vector<std::string>> names_;
  std::vector<SqlValue> values_;
};

}  // namespace platform::storage
