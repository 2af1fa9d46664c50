/*
 * Opens the store's single SQLite connection, gives it to a writer thread, and declares entities
 * by migrating their tables on that writer and caching each entity's fixed SQL in a slot. Slots
 * are found by name under a mutex and kept in a deque, so the pointers handed out stay valid as
 * more entities are declared. Contexts of other threads live in a map shared with a thread-local
 * record, which removes a thread's context when that thread ends. The destructor removes those
 * contexts first, then the main context, then drains the writer before checking whether the files
 * can still be written.
 */
#include "platform/storage/ObjectStore.h"

#include <cassert>
#include <unordered_map>

#include "platform/runtime/Console.h"
#include "platform/runtime/Process.h"
#include "platform/storage/ObjectContext.h"
#include "platform/storage/Transaction.h"

namespace platform::storage {

namespace detail {
// Held through a shared pointer so that a thread's exit hook can still reach it while the store
// exists, and can see through a weak pointer that it is gone afterwards.
struct ThreadContexts {
  std::mutex mutex;
  std::unordered_map<std::thread::id, std::unique_ptr<ObjectContext>> byThread;
};
}  // namespace detail

namespace {

// When a thread ends, its contexts in every store still open go with it, so that a pool that replaces its
// threads does not gather connections.
struct ThreadExit {
  // Weak, so threads that once used a store do not keep its map alive after the store ends;
  // expired entries are skipped.
  std::vector<std::weak_ptr<detail::ThreadContexts>> stores;
  ~ThreadExit() {
    for (const auto& weak : stores) {
      auto contexts = weak.lock();
      if (!contexts) continue;
      // Declared before the lock so that it is destroyed after the lock is released: the ending
      // context closes outside the map's mutex.
      std::unique_ptr<ObjectContext> ending;
      std::lock_guard lock(contexts->mutex);
      auto it = contexts->byThread.find(std::this_thread::get_id());
      if (it == contexts->byThread.end()) continue;
      ending = std::move(it->second);
      contexts->byThread.erase(it);
    }
  }
};
// One per thread; its destructor runs as that thread exits.
thread_local ThreadExit tThreadExit;

// Every name written into SQL here is an entity's or attribute's declared name, checked to be a plain
// identifier when declared, so quoting never has to escape anything.
std::string sqlName(const std::string& name) { return "\"" + name + "\""; }

const char* columnType(AttributeType type) {
  switch (type) {
    case AttributeType::Text:
      return "TEXT";
    case AttributeType::Integer:
    case AttributeType::Boolean:
      return "INTEGER";
    case AttributeType::Double:
      return "REAL";
  }
  // Reached only by a value outside the listed cases.
  return "TEXT";
}

// ASCII only: every other byte, including those of multi-byte UTF-8 characters, is left as it is.
std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Runs on the writer's connection. Adds what the declaration has and the file lacks; never drops or changes
// what is there.
bool migrate(Database& db, const EntityDescription& entity, StorageError& error) {
  const std::string table = sqlName(entity.name());
  // An immediate transaction takes the write lock at the start, so the checks of what exists and
  // the changes made after them see the same file.
  Transaction transaction(db, TransactionKind::Immediate);
  auto fail = [&] {
    error = db.lastError();
    return false;
  };
  if (!transaction.isActive()) return fail();

  // The name is bound as a parameter here, not quoted into the statement.
  auto found = db.query("SELECT count(*) AS n FROM sqlite_master WHERE type = 'table' AND name = ?", {entity.name()});
  if (!found || found->empty()) return fail();
  // No table of that name exists, so it is made with the key and every declared attribute.
  if (found->front().integer("n").value_or(0) == 0) {
    std::string sql = "CREATE TABLE " + table + " (\"_pk\" INTEGER PRIMARY KEY";
    for (const auto& attribute : entity.attributes()) {
      sql += ", " + sqlName(attribute.name) + " " + columnType(attribute.type);
    }
    sql += ")";
    if (!db.execute(sql)) return fail();
  } else {
    auto columns = db.query("PRAGMA table_info(" + table + ")");
    if (!columns) return fail();
    // Only compared with declared names, never written into SQL. SQLite's names ignore letter case.
    std::vector<std::string> existing;
    for (const auto& column : *columns) existing.push_back(lowerCase(column.text("name").value_or("")));
    auto has = [&](const std::string& name) {
      std::string lower = lowerCase(name);
      for (const auto& e : existing) {
        if (e == lower) return true;
      }
      return false;
    };
    if (!has("_pk")) {
      // Code 2 in the store's error domain marks a table the store did not make.
      error = StorageError{kObjectStoreErrorDomain, 2, "table " + entity.name() + " was not made by the object store"};
      return false;
    }
    // Only attributes missing by case-insensitive name are added; a column whose type differs from
    // the declaration is kept unchanged.
    for (const auto& attribute : entity.attributes()) {
      if (has(attribute.name)) continue;
      if (!db.execute("ALTER TABLE " + table + " ADD COLUMN " + sqlName(attribute.name) + " " +
                      columnType(attribute.type))) {
        return fail();
      }
    }
  }
  // Runs for new and existing tables alike. The index name joins the entity and its attributes
  // with underscores: Friend with (userId, friendId) gives "Friend_userId_friendId". IF NOT EXISTS
  // makes a repeated declaration add nothing.
  for (const auto& index : entity.indexes()) {
    std::string name = entity.name();
    std::string columns;
    for (const auto& attribute : index) {
      name += "_" + attribute;
      columns += (columns.empty() ? "" : ", ") + sqlName(attribute);
    }
    std::string sql = "CREATE INDEX IF NOT EXISTS ";
    sql += sqlName(name);
    sql += " ON " + table;
    sql += " (" + columns + ")";
    if (!db.execute(sql)) {
      return fail();
    }
  }
  if (!transaction.commit()) return fail();
  return true;
}

detail::EntitySlot makeSlot(const EntityDescription& entity, size_t index) {
  detail::EntitySlot slot;
  slot.entity = &entity;
  slot.index = index;
  const std::string table = sqlName(entity.name());
  std::string columns;
  std::string placeholders;
  std::string updates;
  for (const auto& attribute : entity.attributes()) {
    columns += ", " + sqlName(attribute.name);
    placeholders += ", ?";
    updates += (updates.empty() ? "" : ", ") + sqlName(attribute.name) + " = excluded." + sqlName(attribute.name);
  }
  // For Friend with friendId and userId this is SELECT "_pk", "friendId", "userId" FROM "Friend",
  // and the insert has three placeholders, the first for "_pk".
  slot.selectSql = "SELECT \"_pk\"" + columns + " FROM " + table;
  slot.countSql = "SELECT count(*) FROM " + table;
  slot.insertSql = "INSERT INTO " + table + " (\"_pk\"" + columns + ") VALUES (?" + placeholders + ")";
  // An update names only the declared columns, so values of attributes an older model had stay as they are.
  slot.upsertSql = "INSERT INTO " + table + " (\"_pk\"" + columns + ") VALUES (?" + placeholders +
                   ") ON CONFLICT(\"_pk\") DO UPDATE SET " + updates;
  slot.deleteSql = "DELETE FROM " + table + " WHERE \"_pk\" = ?";
  return slot;
}

}  // namespace

ObjectStore::ObjectStore(std::filesystem::path file, const std::vector<const EntityDescription*>& entities)
    : file_(std::move(file)),
      loop_(&Process::current().mainLoop()),
      threadContexts_(std::make_shared<detail::ThreadContexts>()) {
  OpenOptions options;
  options.journal = JournalMode::WriteAheadLog;
  options.damage = DamageHandling::MoveAsideAndStartFresh;
  options.onlyConnection = true;
  // report_ receives the outcome of the open, including a damaged file moved aside.
  connection_.database = Database::open(file_, options, &report_);
  if (report_.error) {
    consoleLog("object store %s could not be opened: %s", file_.filename().c_str(), report_.error->description.c_str());
  }
  // Without an open database there is no writer; slotFor, runOnConnection and holdSaves check for
  // this before using it.
  if (isOpen()) writer_ = std::make_unique<StoreWriter>(connection_);
  // Made even when the open failed, so mainContext() always has a context; made before the
  // declarations below.
  mainContext_.reset(new ObjectContext(*this));
  // Declared in order; one that fails is logged by slotFor and skipped.
  for (const EntityDescription* entity : entities) declare(*entity);
}

ObjectStore::~ObjectStore() {
  {
    // Children hold the main context as their parent, so they must go before it.
    std::lock_guard lock(threadContexts_->mutex);
    threadContexts_->byThread.clear();
  }
  // The main context goes before the writer, while the writer can still take its work.
  mainContext_.reset();
  // Every save given so far is written (or refused) before the connection closes.
  writer_.reset();
  // Checked only after the writer has drained, so every save it reported is already in the log.
  if (isOpen() && !Database::canWrite(file_)) {
    // Closing checkpoints the log into a file that cannot take it. The log holds every save that reported
    // success, and the next open takes it in.
    consoleLog("object store %s: its files cannot be written; the write-ahead log is left for the next launch",
               file_.filename().c_str());
    connection_.database->leaveCheckpointToNextOpen();
  }
}

void ObjectStore::reportSaveFailure(const StorageError& error) const {
  // Does nothing when no handler was set.
  if (saveFailed_) saveFailed_(error);
}

void ObjectStore::runOnConnection(const std::function<void(Database&)>& use) {
  // Blocks the caller until the writer thread has run `use`.
  if (writer_) writer_->runAndWait(use);
}

std::function<void()> ObjectStore::holdSaves() {
  // A no-op release when the store is not open, so callers can always call what they get.
  if (!writer_) return [] {};
  return writer_->hold();
}

bool ObjectStore::declare(const EntityDescription& entity) { return slotFor(entity) != nullptr; }

ObjectContext& ObjectStore::contextForCurrentThread() {
  // The main loop's thread gets the main context without taking the map's lock.
  if (loop_->isLoopThread()) return *mainContext_;
  const std::thread::id thread = std::this_thread::get_id();
  std::lock_guard lock(threadContexts_->mutex);
  // operator[] inserts an empty entry for a new thread; it is filled just below.
  auto& context = threadContexts_->byThread[thread];
  if (!context) {
    context.reset(new ObjectContext(*this, mainContext_.get()));
    // Expired stores are pruned so that this thread's list does not grow with stores already
    // closed.
    std::erase_if(tThreadExit.stores, [](const auto& store) { return store.expired(); });
    tThreadExit.stores.push_back(threadContexts_);
  }
  return *context;
}

detail::EntitySlot* ObjectStore::slotFor(const EntityDescription& entity) {
  // The lock is held through the migration below, so two threads declaring the same entity at once
  // migrate it only once.
  std::lock_guard lock(slotsMutex_);
  auto known = slotByName_.find(entity.name());
  if (known != slotByName_.end()) {
    detail::EntitySlot& slot = slots_[known->second];
    assert(slot.entity == &entity && "one declaration per entity name");
    // The same name with a different declaration gives null; debug builds stop at the assert
    // instead.
    return slot.entity == &entity ? &slot : nullptr;
  }
  if (!isOpen() || !entity.isValid()) return nullptr;

  bool migrated = false;
  StorageError error;
  std::optional<int64_t> last;
  // The caller waits while the migration and the key read run on the writer thread.
  writer_->runAndWait([&](Database& db) {
    migrated = migrate(db, entity, error);
    if (!migrated) return;
    auto rows = db.query("SELECT max(\"_pk\") AS last FROM " + sqlName(entity.name()));
    if (!rows) {
      error = db.lastError();
      return;
    }
    // max() over an empty table gives one row holding NULL, which value_or turns into 0.
    last = rows->empty() ? 0 : rows->front().integer("last").value_or(0);
  });
  if (!migrated || !last) {
    consoleLog("object store %s: entity %s not declared: %s", file_.filename().c_str(), entity.name().c_str(),
               error.description.c_str());
    return nullptr;
  }
  detail::EntitySlot slot = makeSlot(entity, slots_.size());
  // A largest key of 41 gives 42 as the next id; an empty table gives 1.
  slot.nextId = *last + 1;
  // slots_.size() taken before push_back equals the new slot's position.
  slotByName_.emplace(entity.name(), slots_.size());
  slots_.push_back(std::move(slot));
  // A deque keeps earlier elements' addresses when one is appended, so this pointer stays valid.
  return &slots_.back();
}

}  // namespace platform::storage
