#pragma once

#include <string>

#include "platform/storage/Attribute.h"

namespace platform::storage {

enum class SortOrder { Ascending, Descending };

// One sort key. Missing values come first in ascending order; objects with equal keys keep the order of
// their making (reversed in descending order).
struct SortDescriptor {
  SortDescriptor(std::string attribute, SortOrder order) : attribute(std::move(attribute)), order(order) {}
  template <class T>
  SortDescriptor(const Attribute<T>& attribute, SortOrder order) : attribute(attribute.name), order(order) {}

  std::string attribute;
  SortOrder order;
};

}  // namespace platform::storage
