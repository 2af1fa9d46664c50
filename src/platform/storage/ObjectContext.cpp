/*
 * Reads and changes the objects of an ObjectStore for one thread. A context without a parent lives
 * on the store's run loop thread; it creates, deletes and saves objects and keeps one instance per
 * row. A context with a parent belongs to the thread that made it and only reads. Fetches and
 * counts turn a Predicate into SQL with resolve and read the file under the store's connection
 * mutex. They then merge in the context's pending objects (unsaved or being saved), since memory
 * rather than the file holds those values. A save moves the unsaved objects into a SaveBatch with
 * takeUnsaved, the store's writer writes the batch in one immediate transaction, and finishSave
 * settles each object's flags afterwards under the shared ContextState mutex.
 */
#include "platform/storage/ObjectContext.h"

#include <algorithm>
#include <cassert>

#include "platform/runtime/Console.h"
#include "platform/runtime/RunLoop.h"
#include "platform/storage/ContextState.h"
#include "platform/storage/ObjectStore.h"
#include "platform/storage/StoreWriter.h"
#include "platform/storage/Transaction.h"

namespace platform::storage {
namespace {

using detail::ContextState;
using detail::EntitySlot;
using detail::ObjectKey;
using detail::SaveBatch;
using detail::WriteOp;

// A predicate term with its attribute resolved to a position; value points into the Predicate, so
// it is valid only while that predicate lives.
struct ResolvedTerm {
  size_t index;
  Comparison comparison;
  const AttributeValue* value;
};

// One predicate in two forms: SQL text with binds for the file, and terms for matching pending
// objects in memory, so both are filtered alike.
struct Query {
  std::vector<ResolvedTerm> terms;
  std::string where;  // conditions joined by AND, without the WHERE
  std::vector<SqlValue> binds;
  std::optional<size_t> sortIndex;
  SortOrder order = SortOrder::Ascending;
};

SqlValue toSql(const AttributeValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* i = std::get_if<int64_t>(&value)) return *i;
  // Booleans become 1 or 0, as writeAll stores them, so an equality term compares like with like.
  if (const auto* b = std::get_if<bool>(&value)) return static_cast<int64_t>(*b ? 1 : 0);
  if (const auto* d = std::get_if<double>(&value)) return *d;
  return std::monostate{};
}

AttributeValue fromColumn(const Statement& statement, int column, AttributeType type) {
  if (statement.isNull(column)) return std::monostate{};
  switch (type) {
    case AttributeType::Text:
      return *statement.text(column);
    case AttributeType::Integer:
      return *statement.integer(column);
    case AttributeType::Boolean:
      // Any nonzero stored integer reads back as true.
      return *statement.integer(column) != 0;
    case AttributeType::Double:
      return *statement.real(column);
  }
  return std::monostate{};
}

bool isMissing(const AttributeValue& value) { return std::holds_alternative<std::monostate>(value); }

// The order SQLite gives the same values: missing first, then by value (texts by their bytes).
int compareValues(const AttributeValue& a, const AttributeValue& b) {
  // Values of different alternatives order by their position in the variant, before their contents
  // are compared.
  if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
  if (a < b) return -1;
  if (b < a) return 1;
  return 0;
}

// The in-memory counterpart of resolve's SQL, applied to pending objects.
bool matches(const StoredObject& object, const std::vector<ResolvedTerm>& terms) {
  for (const auto& term : terms) {
    const AttributeValue& value = object.values()[term.index];
    switch (term.comparison) {
      case Comparison::Equal:
        // Variant equality makes missing equal missing, as "IS NULL" does.
        if (!(value == *term.value)) return false;
        break;
      case Comparison::NotEqual:
        if (value == *term.value) return false;
        break;
      case Comparison::LessThan:
        // Nothing is less than a missing value, and a missing value is less than nothing, matching
        // SQL's comparison with NULL.
        if (isMissing(value) || isMissing(*term.value) || compareValues(value, *term.value) >= 0) return false;
        break;
    }
  }
  return true;
}

// Renders the predicate and sort over declared names; false when either names an attribute the entity does
// not declare or compares it with a value of another type.
bool resolve(const EntityDescription& entity, const Predicate& predicate, const std::optional<SortDescriptor>& sort,
             Query& query) {
  for (const auto& term : predicate.terms()) {
    auto index = entity.indexOf(term.attribute);
    // The term's value must fit the attribute's declared type, or the whole request is refused.
    if (!index || !fitsType(term.value, entity.attributes()[*index].type)) return false;
    query.terms.push_back(ResolvedTerm{*index, term.comparison, &term.value});
    // Quoting is enough because declared names are plain identifiers.
    const std::string column = "\"" + entity.attributes()[*index].name + "\"";
    const bool missing = isMissing(term.value);
    std::string condition;
    switch (term.comparison) {
      case Comparison::Equal:
        condition = missing ? column + " IS NULL" : column + " = ?";
        break;
      case Comparison::NotEqual:
        // "IS NOT ?" rather than "!=" so rows holding NULL count as different: for a term NotEqual
        // "a", a NULL row passes, as it does in matches.
        condition = missing ? column + " IS NOT NULL" : column + " IS NOT ?";
        break;
      case Comparison::LessThan:
        // The constant "0" makes the term false on every row.
        condition = missing ? "0" : column + " < ?";
        break;
    }
    // Binds are pushed only for terms with a "?", keeping them in placeholder order.
    if (!missing) query.binds.push_back(toSql(term.value));
    query.where += (query.where.empty() ? "" : " AND ") + condition;
  }
  if (sort) {
    auto index = entity.indexOf(sort->attribute);
    // The sort attribute is resolved but not type-checked, since nothing is bound for it.
    if (!index) return false;
    query.sortIndex = *index;
    query.order = sort->order;
  }
  return true;
}

std::string orderBy(const EntityDescription& entity, const Query& query) {
  // Ties follow the object id in the sort's own direction, so one index on the key serves both orders.
  const char* direction = query.order == SortOrder::Ascending ? " ASC" : " DESC";
  // Without a sort, rows come in object id order, which is the order of creation because create
  // hands out ids from nextId++.
  if (!query.sortIndex) return " ORDER BY \"_pk\" ASC";
  return " ORDER BY \"" + entity.attributes()[*query.sortIndex].name + "\"" + direction + ", \"_pk\"" + direction;
}

// On the writer's thread: every change of one save in one transaction.
std::optional<StorageError> writeAll(Database& db, const std::vector<WriteOp>& ops) {
  // The immediate kind asks for the write lock when the transaction begins; returning early leaves
  // it uncommitted.
  Transaction transaction(db, TransactionKind::Immediate);
  if (!transaction.isActive()) return db.lastError();
  // Saves come in runs of one entity and kind; the statement is looked up once per run.
  const EntitySlot* lastSlot = nullptr;
  WriteOp::Kind lastKind = WriteOp::Kind::Insert;
  Statement* cached = nullptr;
  for (const auto& op : ops) {
    // A new statement is looked up only when the entity or the kind changes from the previous op.
    if (!cached || op.slot != lastSlot || op.kind != lastKind) {
      const std::string& sql = op.kind == WriteOp::Kind::Insert   ? op.slot->insertSql
                               : op.kind == WriteOp::Kind::Upsert ? op.slot->upsertSql
                                                                  : op.slot->deleteSql;
      cached = &db.cached(sql);
      lastSlot = op.slot;
      lastKind = op.kind;
    }
    Statement& statement = *cached;
    // Parameter 1 is the object id and attributes follow from 2 in declaration order: an entity
    // with three attributes binds parameters 1 to 4.
    bool bound = statement.bindInteger(1, op.id);
    // Binding stops at the first failure.
    for (size_t i = 0; bound && i < op.values.size(); ++i) {
      const AttributeValue& value = op.values[i];
      const int index = static_cast<int>(i + 2);
      if (const auto* text = std::get_if<std::string>(&value)) {
        bound = statement.bindText(index, *text);
      } else if (const auto* integer = std::get_if<int64_t>(&value)) {
        bound = statement.bindInteger(index, *integer);
      } else if (const auto* flag = std::get_if<bool>(&value)) {
        bound = statement.bindInteger(index, *flag ? 1 : 0);
      } else if (const auto* real = std::get_if<double>(&value)) {
        bound = statement.bindDouble(index, *real);
      } else {
        bound = statement.bindNull(index);
      }
    }
    if (!bound || !statement.run()) {
      StorageError error = statement.lastError();
      // Reset so the cached statement can serve the next save; the rest of the batch is not
      // written and nothing is committed.
      statement.reset();
      return error;
    }
    statement.reset();
  }
  if (!transaction.commit()) return db.lastError();
  return std::nullopt;
}

// A change written where the next open no longer finds it, or through a mapped index a refused write ends the
// process at, would be reported kept when it is not: nothing is written once the files cannot be.
std::optional<StorageError> writeWhereKept(Database& db, const std::vector<WriteOp>& ops,
                                           const std::filesystem::path& file) {
  if (!Database::canWrite(file)) return StorageError{kObjectStoreErrorDomain, 4, "its files cannot be written"};
  return writeAll(db, ops);
}

StorageError notOpenError() { return StorageError{kObjectStoreErrorDomain, 1, "the object store is not open"}; }

StorageError childSaveError() {
  return StorageError{kObjectStoreErrorDomain, 3, "a thread's own context only reads; save on the main thread"};
}

}  // namespace

// thread_ is recorded at construction; only a context with a parent is checked against it.
ObjectContext::ObjectContext(ObjectStore& store, ObjectContext* parent)
    : store_(store),
      parent_(parent),
      thread_(std::this_thread::get_id()),
      state_(std::make_shared<ContextState>()) {}

void ObjectContext::assertOwnThread() const {
  // A context without a parent is checked against the store's run loop thread instead.
  assert((parent_ ? thread_ == std::this_thread::get_id() : store_.loop_->isLoopThread()) &&
         "a context is used on its own thread only");
}

ObjectContext::~ObjectContext() = default;

// Keyed by object id, so an object found in both the unsaved list and a batch appears once.
std::map<int64_t, ObjectPtr> ObjectContext::pendingObjects(size_t slot) const {
  std::map<int64_t, ObjectPtr> pending;
  // A child copies the parent's pending objects under the parent's mutex into new objects with no
  // owning context, so afterwards it never touches the parent's objects.
  if (parent_) {
    const ContextState& parentState = *parent_->state_;
    std::lock_guard lock(parentState.mutex);
    auto copy = [&](const ObjectPtr& object) {
      if (object->slot_ != slot || pending.count(object->objectId())) return;
      auto detached =
          std::make_shared<StoredObject>(StoredObject::PassKey(), object->entity(), slot, object->objectId(),
                                         object->values(), std::weak_ptr<ContextState>());
      detached->deleted_ = object->deleted_;
      // Whether the file may have its row yet, as the parent would count it.
      detached->inserted_ = object->inserted_ && object->savesInFlight_ == 0;
      pending.emplace(object->objectId(), std::move(detached));
    };
    for (const auto& object : parentState.unsaved) copy(object);
    for (const auto& batch : parentState.inFlight) {
      for (const auto& object : batch->objects) copy(object);
    }
    return pending;
  }
  // The root context uses its own objects as they are, so fetches return the same instances the
  // caller changes.
  for (const auto& object : state_->unsaved) {
    if (object->slot_ == slot) pending.emplace(object->objectId(), object);
  }
  for (const auto& batch : state_->inFlight) {
    for (const auto& object : batch->objects) {
      if (object->slot_ == slot) pending.emplace(object->objectId(), object);
    }
  }
  return pending;
}

std::shared_ptr<SaveBatch> ObjectContext::takeUnsaved() {
  auto batch = std::make_shared<SaveBatch>();
  std::lock_guard lock(state_->mutex);
  // Lock order: the state's mutex first, then the store's slots mutex.
  std::lock_guard slotsLock(store_.slotsMutex_);
  batch->ops.reserve(state_->unsaved.size());
  for (const auto& object : state_->unsaved) {
    // An object no save has written, and none is writing, has no row yet: a plain insert will do.
    WriteOp::Kind kind = object->isDeleted()                                   ? WriteOp::Kind::Remove
                         : object->isInserted() && object->savesInFlight_ == 0 ? WriteOp::Kind::Insert
                                                                               : WriteOp::Kind::Upsert;
    batch->ops.push_back(WriteOp{&store_.slots_[object->slot_], object->objectId(), kind,
                                 kind == WriteOp::Kind::Remove ? std::vector<AttributeValue>{} : object->values()});
    // Clearing unsaved_ lets a later change add the object again; savesInFlight_ counts batches
    // not yet finished.
    object->unsaved_ = false;
    ++object->savesInFlight_;
  }
  batch->objects = std::move(state_->unsaved);
  // Cleared after the move, because a moved-from vector is valid but unspecified.
  state_->unsaved.clear();
  // In flight under the same lock: a thread's own context copies these lists under it, and must find the objects
  // in one or the other, never in neither, nor the list changing under it.
  state_->inFlight.push_back(batch);
  return batch;
}

// On failure each object is queued again unless a later change already did. On success a surviving
// object stops counting as new, and takeUnsaved then chooses Upsert for it.
void ObjectContext::finishSave(ContextState& state, const std::shared_ptr<SaveBatch>& batch,
                               const std::optional<StorageError>& error, const std::filesystem::path& file) {
  std::unique_lock lock(state.mutex);
  for (const auto& object : batch->objects) {
    --object->savesInFlight_;
    if (error) {
      // Left for the next save, with whatever values the object has by then.
      if (!object->unsaved_) {
        object->unsaved_ = true;
        state.unsaved.push_back(object);
      }
    } else if (!object->deleted_) {
      object->inserted_ = false;
    }
  }
  // Removes the batch by pointer identity.
  std::erase(state.inFlight, batch);
  // Unlocked before logging, so the console call runs without the mutex.
  lock.unlock();
  if (error) {
    consoleLog("object store %s: save failed: %s", file.filename().c_str(), error->description.c_str());
  }
}

ObjectPtr ObjectContext::create(const EntityDescription& entity) {
  assertOwnThread();
  // A child context creates nothing.
  if (parent_) return nullptr;
  EntitySlot* slot = store_.slotFor(entity);
  if (!slot) return nullptr;
  auto object = std::make_shared<StoredObject>(StoredObject::PassKey(), entity, slot->index, slot->nextId++,
                                               std::vector<AttributeValue>(entity.attributes().size()), state_);
  object->inserted_ = true;
  // Registered so that fetches on this context return this same instance.
  state_->registered[ObjectKey{slot->index, object->objectId()}] = object;
  std::lock_guard lock(state_->mutex);
  // Called under the state's mutex, which guards the lists that child contexts copy.
  object->markChanged(*state_);
  return object;
}

void ObjectContext::deleteObject(const ObjectPtr& object) {
  assertOwnThread();
  // Ignores null, any call on a child, and objects owned by another context.
  if (!object || parent_ || object->context_.lock() != state_) return;
  std::lock_guard lock(state_->mutex);
  object->deleted_ = true;
  object->markChanged(*state_);
}

std::optional<std::vector<ObjectPtr>> ObjectContext::execute(const FetchRequest& request) {
  assertOwnThread();
  EntitySlot* slot = store_.slotFor(*request.entity);
  Query query;
  if (!slot || !resolve(*request.entity, request.predicate, request.sort, query)) return std::nullopt;
  const EntityDescription& entity = *request.entity;

  // The context's own changes of this entity, saved or not yet: memory, not the file, has their values. Taken
  // before the file is read, so that a save completing in between is read from one or the other.
  const std::map<int64_t, ObjectPtr> pending = pendingObjects(slot->index);

  // Without pending changes the store pages by itself. With them it gives enough rows that, after dropping
  // the rows of pending objects, none of the page is missing.
  int64_t limit = -1;
  int64_t offset = 0;
  // Example with pending objects: offset 10, limit 5 and 3 pending gives LIMIT 18 OFFSET 0.
  // Dropping up to 3 pending rows still leaves 15 rows, and the page is sliced in memory. A limit
  // of -1 means no limit to SQLite.
  if (pending.empty()) {
    if (request.fetchLimit) limit = static_cast<int64_t>(request.fetchLimit);
    offset = static_cast<int64_t>(request.fetchOffset);
  } else if (request.fetchLimit) {
    limit = static_cast<int64_t>(request.fetchOffset + request.fetchLimit + pending.size());
  }
  // Each predicate shape gives different text and so its own cached statement.
  std::string sql = slot->selectSql + (query.where.empty() ? "" : " WHERE " + query.where) + orderBy(entity, query) +
                    " LIMIT ? OFFSET ?";
  // The connection and its cached statements are shared with other contexts, so the mutex is held
  // until the statement is reset.
  std::unique_lock use(store_.connection_.mutex);
  Statement& statement = store_.connection_.database->cached(sql);
  std::vector<SqlValue> binds = query.binds;
  binds.emplace_back(limit);
  binds.emplace_back(offset);
  if (!statement.bindAll(binds)) return std::nullopt;

  std::vector<ObjectPtr> result;
  for (;;) {
    Statement::Step step = statement.step();
    if (step == Statement::Step::Failed) {
      consoleLog("object store %s: fetch of %s failed: %s", store_.file().filename().c_str(), entity.name().c_str(),
                 statement.lastError().description.c_str());
      statement.reset();
      return std::nullopt;
    }
    if (step == Statement::Step::Done) break;
    // Column 0 is the object id ("_pk"); attributes follow from column 1.
    int64_t id = *statement.integer(0);
    // A pending object's row is skipped; its in-memory version is added after the read.
    if (pending.count(id)) continue;
    auto makeObject = [&](std::weak_ptr<ContextState> owner) {
      std::vector<AttributeValue> values;
      values.reserve(entity.attributes().size());
      for (size_t i = 0; i < entity.attributes().size(); ++i) {
        values.push_back(fromColumn(statement, static_cast<int>(i + 1), entity.attributes()[i].type));
      }
      return std::make_shared<StoredObject>(StoredObject::PassKey(), entity, slot->index, id, std::move(values),
                                            std::move(owner));
    };
    // A child gets new, ownerless objects on each fetch.
    if (parent_) {
      result.push_back(makeObject({}));
      continue;
    }
    // The root keeps one instance per row through a weak registry, so objects nobody holds are
    // freed.
    auto& registered = state_->registered[ObjectKey{slot->index, id}];
    ObjectPtr object = registered.lock();
    if (!object) {
      object = makeObject(state_);
      registered = object;
    }
    result.push_back(std::move(object));
  }
  statement.reset();
  use.unlock();

  if (!pending.empty()) {
    for (const auto& [id, object] : pending) {
      if (!object->isDeleted() && matches(*object, query.terms)) result.push_back(object);
    }
    const bool ascending = query.order == SortOrder::Ascending;
    const std::optional<size_t> sortIndex = query.sortIndex;
    // Mirrors orderBy: ties break by id in the sort's direction, and without a sort the order is
    // ascending id.
    std::sort(result.begin(), result.end(), [&](const ObjectPtr& a, const ObjectPtr& b) {
      int order = sortIndex ? compareValues(a->values()[*sortIndex], b->values()[*sortIndex]) : 0;
      if (order == 0) order = a->objectId() < b->objectId() ? -1 : (a->objectId() > b->objectId() ? 1 : 0);
      return ascending || !sortIndex ? order < 0 : order > 0;
    });
    // Both ends are clamped, so an offset past the end gives an empty page.
    size_t first = std::min(request.fetchOffset, result.size());
    size_t last = request.fetchLimit ? std::min(result.size(), first + request.fetchLimit) : result.size();
    result = std::vector<ObjectPtr>(result.begin() + static_cast<std::ptrdiff_t>(first),
                                    result.begin() + static_cast<std::ptrdiff_t>(last));
  }

  // Expired entries are swept only when the map outgrows the threshold, which then becomes twice
  // the survivors (at least 1024). Example: 3000 entries leaving 1000 set the next sweep above
  // 2000.
  if (state_->registered.size() > state_->registeredSweepAt) {
    std::erase_if(state_->registered, [](const auto& entry) { return entry.second.expired(); });
    state_->registeredSweepAt = std::max<size_t>(1024, state_->registered.size() * 2);
  }
  return result;
}

std::vector<ObjectPtr> ObjectContext::findAll(const EntityDescription& entity, const Predicate& predicate,
                                              const std::optional<SortDescriptor>& sort) {
  FetchRequest request(entity);
  request.predicate = predicate;
  request.sort = sort;
  // A failed fetch looks the same as one that matched nothing.
  return execute(request).value_or(std::vector<ObjectPtr>{});
}

ObjectPtr ObjectContext::findFirst(const EntityDescription& entity, const Predicate& predicate,
                                   const std::optional<SortDescriptor>& sort) {
  FetchRequest request(entity);
  request.predicate = predicate;
  request.sort = sort;
  request.fetchLimit = 1;
  auto found = execute(request);
  return found && !found->empty() ? found->front() : nullptr;
}

// Counts matching rows in the file, subtracts the matching file rows of pending objects, then adds
// the pending objects that match in memory. Example: 10 file matches, two pending objects whose
// rows match (one since deleted, one changed to no longer match) and one new matching object give
// 10 - 2 + 1 = 9.
int64_t ObjectContext::count(const EntityDescription& entity, const Predicate& predicate) {
  assertOwnThread();
  EntitySlot* slot = store_.slotFor(entity);
  Query query;
  if (!slot || !resolve(entity, predicate, std::nullopt, query)) return 0;
  const std::map<int64_t, ObjectPtr> pending = pendingObjects(slot->index);
  std::unique_lock use(store_.connection_.mutex);
  Database& db = *store_.connection_.database;

  auto countOf = [&](const std::string& sql, const std::vector<SqlValue>& binds) -> std::optional<int64_t> {
    Statement& statement = db.cached(sql);
    std::optional<int64_t> n;
    if (statement.bindAll(binds) && statement.step() == Statement::Step::Row) n = statement.integer(0);
    statement.reset();
    return n;
  };

  // One read snapshot, so that a save landing meanwhile cannot be counted twice or not at all.
  Transaction snapshot(db);
  auto total = countOf(slot->countSql + (query.where.empty() ? "" : " WHERE " + query.where), query.binds);
  // A failed count reads as 0.
  if (!total) return 0;
  std::string one = slot->countSql + " WHERE \"_pk\" = ?" + (query.where.empty() ? "" : " AND " + query.where);
  for (const auto& [id, object] : pending) {
    // A new object whose save has not been handed over cannot be in the file yet.
    if (object->isInserted() && object->savesInFlight_ == 0) continue;
    std::vector<SqlValue> binds{SqlValue(id)};
    binds.insert(binds.end(), query.binds.begin(), query.binds.end());
    *total -= countOf(one, binds).value_or(0);
  }
  snapshot.commit();
  use.unlock();
  for (const auto& [id, object] : pending) {
    // Added after the connection is released, since memory alone decides these.
    if (!object->isDeleted() && matches(*object, query.terms)) ++*total;
  }
  return *total;
}

bool ObjectContext::hasChanges() const { return !state_->unsaved.empty(); }

bool ObjectContext::hasSavesInFlight() const { return !state_->inFlight.empty(); }

// Every completion is posted to the run loop and never called from inside save.
void ObjectContext::save(SaveCompletion completion) {
  assertOwnThread();
  RunLoop* loop = store_.loop_;
  if (parent_) {
    if (completion) loop->post([completion = std::move(completion)] { completion(false, childSaveError()); });
    return;
  }
  // Nothing to write: the completion gets false and no error.
  if (state_->unsaved.empty() && (state_->inFlight.empty() || !store_.writer_)) {
    if (completion) loop->post([completion = std::move(completion)] { completion(false, std::nullopt); });
    return;
  }
  if (state_->unsaved.empty()) {
    // Nothing of its own to write, but whoever waits for it expects the saves before it in the file, as
    // saveAndWait gives them; the writer's order makes the completion come after theirs.
    if (!completion) return;
    // If the context is gone by the time the barrier runs, its completion is dropped.
    std::weak_ptr<ContextState> weakState = state_;
    store_.writer_->enqueue([loop, weakState, completion = std::move(completion)](Database&) mutable {
      loop->post([weakState, completion = std::move(completion)] {
        if (weakState.lock()) completion(false, std::nullopt);
      });
    });
    return;
  }
  std::weak_ptr<ContextState> weakState = state_;
  ObjectStore* store = &store_;
  if (!store_.writer_) {
    StorageError error = notOpenError();
    consoleLog("object store %s: save failed: %s", store_.file().filename().c_str(), error.description.c_str());
    loop->post([weakState, store, completion = std::move(completion), error] {
      if (completion) completion(false, error);
      // The store outlives its context's state: a state still there is a store still there.
      if (weakState.lock()) store->reportSaveFailure(error);
    });
    return;
  }
  // The batch is taken on this thread; the writer writes it, then posts the result back to the
  // loop.
  std::shared_ptr<SaveBatch> batch = takeUnsaved();
  std::filesystem::path file = store_.file();
  store_.writer_->enqueue(
      [batch, weakState, store, loop, file, completion = std::move(completion)](Database& db) mutable {
        std::optional<StorageError> error = writeWhereKept(db, batch->ops, file);
        loop->post([batch, weakState, store, file, completion = std::move(completion), error] {
          auto state = weakState.lock();
          // With the context gone, the flags are not settled and the completion is not called.
          if (!state) return;
          finishSave(*state, batch, error, file);
          if (completion) completion(!error, error);
          if (error) store->reportSaveFailure(*error);
        });
      });
}

// Reports the same outcome as save's completion, but finishSave runs on this thread before
// returning.
SaveResult ObjectContext::saveAndWait() {
  assertOwnThread();
  if (parent_) return SaveResult{false, childSaveError()};
  if (state_->unsaved.empty() && state_->inFlight.empty()) return SaveResult{};
  if (!store_.writer_) {
    StorageError error = notOpenError();
    consoleLog("object store %s: save failed: %s", store_.file().filename().c_str(), error.description.c_str());
    store_.reportSaveFailure(error);
    return SaveResult{false, error};
  }
  if (state_->unsaved.empty()) {
    // Nothing of its own to save, but the saves before it are in the file when it returns.
    store_.writer_->runAndWait([](Database&) {});
    return SaveResult{};
  }
  std::shared_ptr<SaveBatch> batch = takeUnsaved();
  std::optional<StorageError> error;
  const std::filesystem::path& file = store_.file();
  store_.writer_->runAndWait([&](Database& db) { error = writeWhereKept(db, batch->ops, file); });
  // Flags are settled here, because saveAndWait posts nothing back to the run loop.
  finishSave(*state_, batch, error, file);
  if (error) store_.reportSaveFailure(*error);
  return SaveResult{!error, error};
}

}  // namespace platform::storage
