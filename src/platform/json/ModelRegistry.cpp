/*
 * Keeps one program-wide table from class name to descriptor, with a mutex around each call so
 * that add and find may run on different threads at once.
 */
#include "platform/json/ModelRegistry.h"

namespace platform {

// A function-local static is built once, on the first call, even when several threads make that
// first call together.
ModelRegistry& ModelRegistry::shared() {
  static ModelRegistry registry;
  return registry;
}

bool ModelRegistry::add(const ModelClass& cls) {
  std::lock_guard lock(mutex_);
  // emplace never overwrites an entry, so a second add under a taken name succeeds only when it
  // brings the very same descriptor pointer.
  auto [it, inserted] = classes_.emplace(cls.name(), &cls);
  return inserted || it->second == &cls;
}

// The transparent comparator lets the string_view be looked up without building a std::string from
// it.
const ModelClass* ModelRegistry::find(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : it->second;
}

}  // namespace platform
