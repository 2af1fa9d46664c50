// A row of a table's section, or an item of a collection's section. A value; any thread.
#pragma once

#include <compare>
#include <string>

namespace ui {

struct IndexPath {
  long section = 0;
  long row = 0;

  // The collection view's name for the row.
  long item() const { return row; }
  static IndexPath forItem(long item, long section) { return {section, item}; }

  auto operator<=>(const IndexPath&) const = default;
};

// "[section,row]", for test messages.
inline std::string toString(const IndexPath& path) {
  return "[" + std::to_string(path.section) + "," + std::to_string(path.row) + "]";
}

}  // namespace ui
