#pragma once

#include <string>

namespace platform::storage {

inline constexpr const char* kSqliteErrorDomain = "SQLite";
inline constexpr const char* kObjectStoreErrorDomain = "ObjectStore";

// A failed database operation: the domain, SQLite's result code (or the object store's own) and SQLite's
// message. Messages never hold a bound value, so no stored text reaches a log through them.
struct StorageError {
  std::string domain{kSqliteErrorDomain};
  int code = 0;
  std::string description;
};

}  // namespace platform::storage
