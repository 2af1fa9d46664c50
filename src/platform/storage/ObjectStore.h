#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/storage/Database.h"
#include "platform/storage/EntityDescription.h"
#include "platform/storage/StoreWriter.h"

namespace platform {
class RunLoop;
}

namespace platform::storage {

class ObjectContext;

namespace detail {

// What the store knows of one declared entity: its fixed statements and the next object id.
struct EntitySlot {
  const EntityDescription* entity = nullptr;
  size_t index = 0;
  std::string selectSql;  // SELECT "_pk", every attribute FROM the table
  std::string countSql;
  std::string insertSql;
  std::string upsertSql;
  std::string deleteSql;
  int64_t nextId = 1;
};

struct ThreadContexts;

}  // namespace detail

// Our stand-in for the phone's object graph store: entities declared in code, kept in one SQLite file (one
// table per entity, one column per attribute, keyed by "_pk"), reached through a main context on the main
// thread, and saved by a writer thread of its own.
//
// The store holds one connection, the file's only one (OpenOptions::onlyConnection), which the writer, the main
// context and the threads' contexts share in turn: the write-ahead log's index is then in this process's memory,
// so that no read or write can touch a mapped page of a file that became unwritable. A read waits for a save
// being written, and a save for a read under way; saves do not wait for the disk (see Database::open), so
// neither waits long. Another program opening the file meanwhile finds it busy.
//
// Migration is lightweight and automatic: declaring an entity adds its table, its missing attributes and its
// indexes, and drops nothing, so a file of an older model keeps its rows. An entity is declared by the store's
// constructor or by its first use in a context, which lets each part of the app declare its own entities.
//
// One store per file at a time. Made, used and destroyed on the main thread of the current Process
// (completions come on its main loop).
class ObjectStore {
 public:
  // Opens or creates `file` (write-ahead log) and checks it whole. A damaged file is kept beside it as
  // "<name>.damaged" (or "-2", "-3", ... so no earlier copy is overwritten) and an empty store is started;
  // openReport() tells, and the console says so. Then declares `entities`.
  explicit ObjectStore(std::filesystem::path file, const std::vector<const EntityDescription*>& entities = {});
  // Writes the saves already made, then closes. Unsaved changes of the context are dropped. When the files can
  // no longer be written, the write-ahead log is left for the next open to take in rather than checkpointed.
  ~ObjectStore();
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;

  bool isOpen() const { return connection_.database != nullptr; }
  const OpenReport& openReport() const { return report_; }
  const std::filesystem::path& file() const { return file_; }

  // Adds the entity's table, missing attributes and indexes. False when the store is not open, the
  // declaration is invalid, another declaration already has that name, or the file refuses the change (a table
  // of that name without the "_pk" key is not the store's, and is left alone).
  bool declare(const EntityDescription& entity);

  // Called on the main loop after each save of the store that failed, with its error, once the save's own
  // completion has run: whoever keeps the store tells the person, whatever part of the app saved.
  using SaveFailureHandler = std::function<void(const StorageError& error)>;
  void setSaveFailureHandler(SaveFailureHandler handler) { saveFailed_ = std::move(handler); }

  // Runs `use` on the store's connection once every save given before has been written, and returns after it:
  // to read what the file holds, or to change it beside the store as another program would (no other
  // connection can open the file while the store holds it). Nothing runs when the store is not open.
  void runOnConnection(const std::function<void(Database&)>& use);
  // Saves given from now on wait, unwritten and unreported, until the returned release is called: a store that
  // writes late, as on a loaded phone. Reads go on meanwhile. The release may be called more than once.
  std::function<void()> holdSaves();

  // The context of the main thread; owned by the store.
  ObjectContext& mainContext() { return *mainContext_; }
  // The calling thread's context: the main context on the main thread; on any other thread that thread's own
  // child of it, which only reads (see ObjectContext), made at the thread's first call and kept until the
  // thread or the store ends. Owned by the store. Any thread, while the store exists.
  ObjectContext& contextForCurrentThread();

 private:
  friend class ObjectContext;
  // The entity's slot, declaring it first when needed; null when it cannot be declared. Any thread, holding
  // nothing of the connection's.
  detail::EntitySlot* slotFor(const EntityDescription& entity);

  void reportSaveFailure(const StorageError& error) const;

  std::filesystem::path file_;
  OpenReport report_;
  SaveFailureHandler saveFailed_;
  RunLoop* loop_ = nullptr;
  StoreConnection connection_;
  // Guards the slots' list while threads' contexts look entities up; a slot itself never changes once made,
  // but for the next object id, which only the main context uses.
  std::mutex slotsMutex_;
  std::deque<detail::EntitySlot> slots_;
  std::unordered_map<std::string, size_t> slotByName_;
  std::shared_ptr<detail::ThreadContexts> threadContexts_;
  // After the slots, so that it stops, with its jobs that use them, before they go.
  std::unique_ptr<StoreWriter> writer_;
  std::unique_ptr<ObjectContext> mainContext_;
};

}  // namespace platform::storage
