/*
 * A row holds a shared list of column names beside its values. Lookups scan the names in order and
 * convert values between text and numbers on request, giving none for a missing column or SQL
 * null.
 */
#include "platform/storage/Row.h"

#include "platform/text/NumberText.h"

namespace platform::storage {
namespace {

// Returned by reference for absent columns, so it must outlive every call.
const SqlValue kNull;
const std::vector<std::string> kNoNames;

}  // namespace

Row::Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<SqlValue> values)
    : names_(std::move(names)), values_(std::move(values)) {}

const std::vector<std::string>& Row::columnNames() const { return names_ ? *names_ : kNoNames; }

bool Row::hasColumn(std::string_view name) const {
  for (const auto& column : columnNames()) {
    if (column == name) return true;
  }
  return false;
}

const SqlValue& Row::value(std::string_view name) const {
  const auto& names = columnNames();
  // Bounded by both lists, so names beyond the last value count as absent; when a name repeats,
  // the first column wins.
  for (size_t i = 0; i < names.size() && i < values_.size(); ++i) {
    if (names[i] == name) return values_[i];
  }
  return kNull;
}

std::optional<std::string> Row::text(std::string_view name) const {
  const SqlValue& v = value(name);
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return number_text::decimalText(*d);
  return std::nullopt;
}

std::optional<int64_t> Row::integer(std::string_view name) const {
  const SqlValue& v = value(name);
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  // Doubles truncate toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (const auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  if (const auto* s = std::get_if<std::string>(&v)) return number_text::longLongValue(*s);
  return std::nullopt;
}

}  // namespace platform::storage
