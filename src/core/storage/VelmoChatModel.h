#pragma once

#include <memory>

#include "platform/storage/ObjectContext.h"
#include "platform/storage/ObjectStore.h"

namespace platform {
class Process;
}

// The app's one object store, "VelmoChatModel.sqlite" in Documents, with automatic lightweight migration. It
// opens declaring the `UserInfo`, `Friend` and `ChatGroup` entities of this layer; the chat layer's entities
// declare themselves at their first use (ObjectStore::declare), which is when a file of an older model gains
// their tables and attributes. Start-up opens it with setupStore(); any other first use opens it as well.
// Main thread.
class VelmoChatModel {
 public:
  static constexpr const char* kStoreFileName = "VelmoChatModel.sqlite";

  static VelmoChatModel& setupStore();
  // The store's main context: every find, create, delete and save of the app's record stores.
  static platform::storage::ObjectContext& mainContext();

  platform::storage::ObjectStore& store() { return *store_; }

 private:
  friend class platform::Process;
  VelmoChatModel();

  std::unique_ptr<platform::storage::ObjectStore> store_;
};
