#pragma once

#include <cstddef>
#include <optional>

#include "platform/storage/EntityDescription.h"
#include "platform/storage/Predicate.h"
#include "platform/storage/SortDescriptor.h"

namespace platform::storage {

// The objects of one entity that match a predicate, in the sort's order (the order of their making without
// one), from `fetchOffset` on and at most `fetchLimit` of them (0: no limit).
struct FetchRequest {
  explicit FetchRequest(const EntityDescription& entity) : entity(&entity) {}

  const EntityDescription* entity;
  Predicate predicate;
  std::optional<SortDescriptor> sort;
  size_t fetchLimit = 0;
  size_t fetchOffset = 0;
};

}  // namespace platform::storage
