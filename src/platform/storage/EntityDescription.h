#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/storage/Attribute.h"

namespace platform::storage {

// The attributes that one index covers, in order.
using IndexDescription = std::vector<std::string>;

// An entity of the object store, declared in code: its name (the table's), its typed attributes (the
// columns) and its indexes. Names are plain identifiers (a letter, then letters, digits or "_"; not SQLite's
// row-id names), so they can be written into SQL as they are; a declaration breaking that, or naming an attribute twice
// or an index over an unknown attribute, is invalid and the store refuses it. Immutable once made; any thread.
class EntityDescription {
 public:
  EntityDescription(std::string name, std::vector<AttributeDescription> attributes,
                    std::vector<IndexDescription> indexes = {});

  const std::string& name() const { return name_; }
  const std::vector<AttributeDescription>& attributes() const { return attributes_; }
  const std::vector<IndexDescription>& indexes() const { return indexes_; }
  // The attribute's position in attributes(); none for a name the entity does not declare.
  std::optional<size_t> indexOf(std::string_view attribute) const;
  bool isValid() const { return valid_; }

  static bool isIdentifier(std::string_view name);

 private:
  std::string name_;
  std::vector<AttributeDescription> attributes_;
  std::vector<IndexDescription> indexes_;
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
  };
  std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> positions_;
  bool valid_ = true;
};

}  // namespace platform::storage
