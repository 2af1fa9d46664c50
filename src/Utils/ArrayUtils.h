// Sorting lists of records by one of their fields, named by key as the pushed-message database names them.
#pragma once

#include <algorithm>
#include <concepts>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace array_utils {

// A field's value as the sort sees it: numbers compare by value, texts by code point (UTF-8 byte order), and
// a missing value comes before both; a number before any text, so that a list mixing the two still has one
// order. Large integers compare as doubles, exactly up to 2^53.
// No record holds NaN (neither JSON nor SQLite has one), which would leave the order undefined.
using KeyValue = std::variant<std::monostate, double, std::string>;

// A record that answers the value it holds under a key name. The value may be any ordered type: KeyValue for
// a record whose keys hold numbers and texts, or simply a text where every sortable field is one.
template <class T>
concept KeyValueCoding = requires(const T& record, std::string_view key) {
  { record.valueForKey(key) } -> std::totally_ordered;
};

// A new list of the same records ordered by the value each holds under `key`, ascending or descending; records
// with equal values keep their order. `items` is left as it was.
template <KeyValueCoding T>
std::vector<T> sortArrayByKey(const std::vector<T>& items, std::string_view key, bool ascending) {
  using Value = decltype(std::declval<const T&>().valueForKey(key));
  // Each value is read once, not once per comparison.
  std::vector<std::pair<Value, size_t>> keyed;
  keyed.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) keyed.emplace_back(items[i].valueForKey(key), i);
  std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
    return ascending ? a.first < b.first : b.first < a.first;
  });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const auto& entry : keyed) sorted.push_back(items[entry.second]);
  return sorted;
}

}  // namespace array_utils
