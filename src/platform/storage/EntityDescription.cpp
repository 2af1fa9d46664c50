/*
 * Decides which attribute values fit which declared types and whether an entity declaration is
 * usable. isIdentifier admits names of 1 to 64 ASCII characters that start with a letter, continue
 * with letters, digits or "_", and are not "rowid" or "oid" in any letter case. The constructor
 * derives valid_ from those names, from duplicate attribute names and from index references. While
 * doing so it builds the name-to-position map that indexOf searches by string_view.
 */
#include "platform/storage/EntityDescription.h"

#include <cassert>
#include <string>

namespace platform::storage {

// A missing value (monostate) fits every type; Text takes any alternative other than int64_t, bool
// and double.
bool fitsType(const AttributeValue& value, AttributeType type) {
  switch (type) {
    case AttributeType::Text:
      return !std::holds_alternative<int64_t>(value) && !std::holds_alternative<bool>(value) &&
             !std::holds_alternative<double>(value);
    case AttributeType::Integer:
      return std::holds_alternative<std::monostate>(value) || std::holds_alternative<int64_t>(value);
    case AttributeType::Boolean:
      return std::holds_alternative<std::monostate>(value) || std::holds_alternative<bool>(value);
    case AttributeType::Double:
      return std::holds_alternative<std::monostate>(value) || std::holds_alternative<double>(value);
  }
  // Reached only for a type value outside the declared enumerators.
  return false;
}

bool EntityDescription::isIdentifier(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!letter(name.front())) return false;
  // SQLite's names for the row id would hide the row id that the store keys objects by.
  std::string lower;
  // ASCII-only lowering, so "ROWID" and "Oid" are refused as well as "rowid".
  for (char c : name) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower == "rowid" || lower == "oid") return false;
  for (char c : name) {
    if (!letter(c) && !digit(c) && c != '_') return false;
  }
  return true;
}

EntityDescription::EntityDescription(std::string name, std::vector<AttributeDescription> attributes,
                                     std::vector<IndexDescription> indexes)
    : name_(std::move(name)), attributes_(std::move(attributes)), indexes_(std::move(indexes)) {
  valid_ = isIdentifier(name_) && !attributes_.empty();
  // Every attribute gets a map position, even after valid_ has turned false, so indexOf keeps
  // working on an invalid declaration.
  for (size_t i = 0; i < attributes_.size(); ++i) {
    valid_ = valid_ && isIdentifier(attributes_[i].name);
    // emplace reports false for a repeated name: for attributes "a", "b", "a" the third emplace
    // fails, valid_ becomes false, and indexOf("a") still gives 0.
    valid_ = positions_.emplace(attributes_[i].name, i).second && valid_;
  }
  for (const auto& index : indexes_) {
    valid_ = valid_ && !index.empty();
    // An index over a name absent from positions_ makes the declaration invalid.
    for (const auto& attribute : index) valid_ = valid_ && positions_.count(attribute) == 1;
  }
  // Without assertions the object is still built, and isValid reports false.
  assert(valid_ && "entity declarations name plain, distinct identifiers");
}

std::optional<size_t> EntityDescription::indexOf(std::string_view attribute) const {
  // The transparent hash and equal_to<> let a string_view be looked up without building a
  // std::string.
  auto it = positions_.find(attribute);
  if (it == positions_.end()) return std::nullopt;
  return it->second;
}

}  // namespace platform::storage
