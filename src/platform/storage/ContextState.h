// The bookkeeping of one object context; used by the context and its objects only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/storage/Attribute.h"

namespace platform::storage {

class StoredObject;

namespace detail {

struct EntitySlot;

struct ObjectKey {
  size_t slot;
  int64_t id;
  bool operator==(const ObjectKey&) const = default;
};

struct ObjectKeyHash {
  size_t operator()(const ObjectKey& key) const {
    return std::hash<int64_t>()(key.id) ^ (std::hash<size_t>()(key.slot) << 1);
  }
};

// One record's change as a save writes it: a copy of the values, so the writer never touches the objects.
struct WriteOp {
  enum class Kind { Insert, Upsert, Remove };
  const EntitySlot* slot;
  int64_t id;
  Kind kind;
  std::vector<AttributeValue> values;
};

// The changes one save carries, and the objects they came from, held until the save reports back.
struct SaveBatch {
  std::vector<WriteOp> ops;
  std::vector<std::shared_ptr<StoredObject>> objects;
};

struct ContextState {
  // Held by the context's own thread while it changes the lists below or a listed object's values, and by a
  // thread's child context while it copies them; the owner reads them without it.
  mutable std::mutex mutex;
  // One object per record: what has been given out and is still held somewhere.
  std::unordered_map<ObjectKey, std::weak_ptr<StoredObject>, ObjectKeyHash> registered;
  size_t registeredSweepAt = 1024;
  // Made, changed or deleted since the last save call, in the order of their first change.
  std::vector<std::shared_ptr<StoredObject>> unsaved;
  // Handed to the writer and not yet reported back; finds still take these objects from memory.
  std::vector<std::shared_ptr<SaveBatch>> inFlight;
};

}  // namespace detail
}  // namespace platform::storage
