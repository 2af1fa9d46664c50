#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/json/JsonModel.h"

namespace platform {

// Finds a record class by its exact name, as configuration tables and callers name reply classes by text.
// Class descriptors are facts of the program, not of a Process, so the registry is program-wide. Any thread.
class ModelRegistry {
 public:
  static ModelRegistry& shared();

  // Registering the same class again is harmless; a different class under a taken name is refused (false).
  bool add(const ModelClass& cls);
  const ModelClass* find(std::string_view name) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, const ModelClass*, std::less<>> classes_;
};

}  // namespace platform
