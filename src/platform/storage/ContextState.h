// The bookkeeping of one object context; used by the context and its objects only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace platform::storage {

class StoredObject;

namespace detail {

using ObjectKey = std::pair<size_t, int64_t>;  // entity slot, object id

struct InFlight {
  std::shared_ptr<StoredObject> object;
  int saves = 0;  // saves that carry it and have not reported back
};

struct ContextState {
  // One object per record: what has been given out and is still held somewhere.
  std::map<ObjectKey, std::weak_ptr<StoredObject>> registered;
  size_t registeredSweepAt = 1024;
  // Made, changed or deleted since the last save call.
  std::map<ObjectKey, std::shared_ptr<StoredObject>> unsaved;
  // Handed to the writer and not yet reported back; finds still take these from memory.
  std::map<ObjectKey, InFlight> inFlight;
  int savesInFlight = 0;
};

}  // namespace detail
}  // namespace platform::storage
