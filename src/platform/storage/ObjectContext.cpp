#include "platform/storage/ObjectContext.h"

#include <algorithm>
#include <cassert>
#include <set>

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

struct ResolvedTerm {
  size_t index;
  Comparison comparison;
  const AttributeValue* value;
};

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
      return *statement.integer(column) != 0;
    case AttributeType::Double:
      return *statement.real(column);
  }
  return std::monostate{};
}

bool isMissing(const AttributeValue& value) { return std::holds_alternative<std::monostate>(value); }

// The order SQLite gives the same values: missing first, then by value (texts by their bytes).
int compareValues(const AttributeValue& a, const AttributeValue& b) {
  if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
  if (a < b) return -1;
  if (b < a) return 1;
  return 0;
}

bool matches(const StoredObject& object, const std::vector<ResolvedTerm>& terms) {
  for (const auto& term : terms) {
    const AttributeValue& value = object.values()[term.index];
    switch (term.comparison) {
      case Comparison::Equal:
        if (!(value == *term.value)) return false;
        break;
      case Comparison::NotEqual:
        if (value == *term.value) return false;
        break;
      case Comparison::LessThan:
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
    if (!index || !fitsType(term.value, entity.attributes()[*index].type)) return false;
    query.terms.push_back(ResolvedTerm{*index, term.comparison, &term.value});
    const std::string column = "\"" + entity.attributes()[*index].name + "\"";
    const bool missing = isMissing(term.value);
    std::string condition;
    switch (term.comparison) {
      case Comparison::Equal:
        condition = missing ? column + " IS NULL" : column + " = ?";
        break;
      case Comparison::NotEqual:
        condition = missing ? column + " IS NOT NULL" : column + " IS NOT ?";
        break;
      case Comparison::LessThan:
        condition = missing ? "0" : column + " < ?";
        break;
    }
    if (!missing) query.binds.push_back(toSql(term.value));
    query.where += (query.where.empty() ? "" : " AND ") + condition;
  }
  if (sort) {
    auto index = entity.indexOf(sort->attribute);
    if (!index) return false;
    query.sortIndex = *index;
    query.order = sort->order;
  }
  return true;
}

std::string orderBy(const EntityDescription& entity, const Query& query) {
  // Ties follow the object id in the sort's own direction, so one index on the key serves both orders.
  const char* direction = query.order == SortOrder::Ascending ? " ASC" : " DESC";
  if (!query.sortIndex) return " ORDER BY \"_pk\" ASC";
  return " ORDER BY \"" + entity.attributes()[*query.sortIndex].name + "\"" + direction + ", \"_pk\"" + direction;
}

struct WriteOp {
  const EntitySlot* slot;
  int64_t id;
  bool remove;
  std::vector<AttributeValue> values;
};

// On the writer's thread: every change of one save in one transaction.
std::optional<StorageError> writeAll(Database& db, const std::vector<WriteOp>& ops) {
  Transaction transaction(db, TransactionKind::Immediate);
  if (!transaction.isActive()) return db.lastError();
  for (const auto& op : ops) {
    Statement& statement = db.cached(op.remove ? op.slot->deleteSql : op.slot->upsertSql);
    bool bound = statement.bind(1, op.id);
    for (size_t i = 0; bound && !op.remove && i < op.values.size(); ++i) {
      bound = statement.bind(static_cast<int>(i + 2), toSql(op.values[i]));
    }
    if (!bound || !statement.run()) {
      StorageError error = statement.lastError();
      statement.reset();
      return error;
    }
    statement.reset();
  }
  if (!transaction.commit()) return db.lastError();
  return std::nullopt;
}

StorageError notOpenError() { return StorageError{kObjectStoreErrorDomain, 1, "the object store is not open"}; }

struct SaveSnapshot {
  std::vector<WriteOp> ops;
  std::vector<ObjectKey> keys;
};

SaveSnapshot takeSnapshot(ContextState& state, const std::deque<EntitySlot>& slots) {
  SaveSnapshot snapshot;
  for (auto& [key, object] : state.unsaved) {
    snapshot.ops.push_back(WriteOp{&slots[key.first], key.second, object->isDeleted(),
                                   object->isDeleted() ? std::vector<AttributeValue>{} : object->values()});
    snapshot.keys.push_back(key);
    auto& flight = state.inFlight[key];
    flight.object = object;
    ++flight.saves;
  }
  state.unsaved.clear();
  return snapshot;
}

void finishSave(ContextState& state, const std::vector<ObjectKey>& keys, const std::optional<StorageError>& error,
                const std::filesystem::path& file) {
  for (const auto& key : keys) {
    auto it = state.inFlight.find(key);
    if (it == state.inFlight.end()) continue;
    if (error) {
      // Left for the next save, with whatever values the object has by then.
      state.unsaved.emplace(key, it->second.object);
    }
    if (--it->second.saves == 0) state.inFlight.erase(it);
  }
  if (error) {
    consoleLog("object store %s: save failed: %s", file.filename().c_str(), error->description.c_str());
  }
}

}  // namespace

ObjectContext::ObjectContext(ObjectStore& store) : store_(store), state_(std::make_shared<ContextState>()) {}

ObjectContext::~ObjectContext() = default;

ObjectPtr ObjectContext::create(const EntityDescription& entity) {
  assert(store_.loop_->isLoopThread());
  EntitySlot* slot = store_.slotFor(entity);
  if (!slot) return nullptr;
  ObjectPtr object(new StoredObject(entity, slot->index, slot->nextId++,
                                    std::vector<AttributeValue>(entity.attributes().size()), state_));
  object->inserted_ = true;
  ObjectKey key{slot->index, object->objectId()};
  state_->registered[key] = object;
  state_->unsaved[key] = object;
  return object;
}

void ObjectContext::deleteObject(const ObjectPtr& object) {
  assert(store_.loop_->isLoopThread());
  if (!object || object->context_.lock() != state_) return;
  object->deleted_ = true;
  object->markChanged();
}

std::optional<std::vector<ObjectPtr>> ObjectContext::execute(const FetchRequest& request) {
  assert(store_.loop_->isLoopThread());
  EntitySlot* slot = store_.slotFor(*request.entity);
  Query query;
  if (!slot || !resolve(*request.entity, request.predicate, request.sort, query)) return std::nullopt;
  const EntityDescription& entity = *request.entity;

  // The context's own changes of this entity, saved or not yet: memory, not the file, has their values.
  std::map<int64_t, ObjectPtr> pending;
  auto collect = [&](const ObjectKey& key, const ObjectPtr& object) {
    if (key.first == slot->index) pending.emplace(key.second, object);
  };
  for (const auto& [key, object] : state_->unsaved) collect(key, object);
  for (const auto& [key, flight] : state_->inFlight) collect(key, flight.object);

  // Without pending changes the store pages by itself. With them it gives enough rows that, after dropping
  // the rows of pending objects, none of the page is missing.
  int64_t limit = -1;
  int64_t offset = 0;
  if (pending.empty()) {
    if (request.fetchLimit) limit = static_cast<int64_t>(request.fetchLimit);
    offset = static_cast<int64_t>(request.fetchOffset);
  } else if (request.fetchLimit) {
    limit = static_cast<int64_t>(request.fetchOffset + request.fetchLimit + pending.size());
  }
  std::string sql = slot->selectSql + (query.where.empty() ? "" : " WHERE " + query.where) + orderBy(entity, query) +
                    " LIMIT ? OFFSET ?";
  Statement& statement = store_.reader_->cached(sql);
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
    int64_t id = *statement.integer(0);
    if (pending.count(id)) continue;
    ObjectKey key{slot->index, id};
    auto& registered = state_->registered[key];
    ObjectPtr object = registered.lock();
    if (!object) {
      std::vector<AttributeValue> values;
      values.reserve(entity.attributes().size());
      for (size_t i = 0; i < entity.attributes().size(); ++i) {
        values.push_back(fromColumn(statement, static_cast<int>(i + 1), entity.attributes()[i].type));
      }
      object.reset(new StoredObject(entity, slot->index, id, std::move(values), state_));
      registered = object;
    }
    result.push_back(std::move(object));
  }
  statement.reset();

  if (!pending.empty()) {
    for (const auto& [id, object] : pending) {
      if (!object->isDeleted() && matches(*object, query.terms)) result.push_back(object);
    }
    const bool ascending = query.order == SortOrder::Ascending;
    const std::optional<size_t> sortIndex = query.sortIndex;
    std::sort(result.begin(), result.end(), [&](const ObjectPtr& a, const ObjectPtr& b) {
      int order = sortIndex ? compareValues(a->values()[*sortIndex], b->values()[*sortIndex]) : 0;
      if (order == 0) order = a->objectId() < b->objectId() ? -1 : (a->objectId() > b->objectId() ? 1 : 0);
      return ascending || !sortIndex ? order < 0 : order > 0;
    });
    size_t first = std::min(request.fetchOffset, result.size());
    size_t last = request.fetchLimit ? std::min(result.size(), first + request.fetchLimit) : result.size();
    result = std::vector<ObjectPtr>(result.begin() + static_cast<std::ptrdiff_t>(first),
                                    result.begin() + static_cast<std::ptrdiff_t>(last));
  }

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

int64_t ObjectContext::count(const EntityDescription& entity, const Predicate& predicate) {
  assert(store_.loop_->isLoopThread());
  EntitySlot* slot = store_.slotFor(entity);
  Query query;
  if (!slot || !resolve(entity, predicate, std::nullopt, query)) return 0;
  Database& db = *store_.reader_;

  std::map<int64_t, std::pair<ObjectPtr, bool>> pending;  // object, whether the file may hold a row of it
  for (const auto& [key, object] : state_->unsaved) {
    if (key.first == slot->index) pending.emplace(key.second, std::make_pair(object, !object->isInserted()));
  }
  for (const auto& [key, flight] : state_->inFlight) {
    if (key.first == slot->index) pending[key.second] = std::make_pair(flight.object, true);
  }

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
  if (!total) return 0;
  std::string one = slot->countSql + " WHERE \"_pk\" = ?" + (query.where.empty() ? "" : " AND " + query.where);
  for (const auto& [id, entry] : pending) {
    if (!entry.second) continue;
    std::vector<SqlValue> binds{SqlValue(id)};
    binds.insert(binds.end(), query.binds.begin(), query.binds.end());
    *total -= countOf(one, binds).value_or(0);
  }
  snapshot.commit();
  for (const auto& [id, entry] : pending) {
    if (!entry.first->isDeleted() && matches(*entry.first, query.terms)) ++*total;
  }
  return *total;
}

bool ObjectContext::hasChanges() const { return !state_->unsaved.empty(); }

bool ObjectContext::hasSavesInFlight() const { return state_->savesInFlight > 0; }

void ObjectContext::save(SaveCompletion completion) {
  assert(store_.loop_->isLoopThread());
  RunLoop* loop = store_.loop_;
  if (state_->unsaved.empty()) {
    if (completion) loop->post([completion] { completion(false, std::nullopt); });
    return;
  }
  if (!store_.writer_) {
    StorageError error = notOpenError();
    consoleLog("object store %s: save failed: %s", store_.file().filename().c_str(), error.description.c_str());
    if (completion) loop->post([completion, error] { completion(false, error); });
    return;
  }
  auto snapshot = std::make_shared<SaveSnapshot>(takeSnapshot(*state_, store_.slots_));
  ++state_->savesInFlight;
  std::weak_ptr<ContextState> weakState = state_;
  std::filesystem::path file = store_.file();
  store_.writer_->enqueue([snapshot, weakState, loop, file, completion](Database& db) {
    std::optional<StorageError> error = writeAll(db, snapshot->ops);
    loop->post([snapshot, weakState, file, completion, error] {
      auto state = weakState.lock();
      if (!state) return;
      --state->savesInFlight;
      if (!error) {
        for (const auto& key : snapshot->keys) {
          auto it = state->inFlight.find(key);
          if (it != state->inFlight.end()) it->second.object->inserted_ = false;
        }
      }
      finishSave(*state, snapshot->keys, error, file);
      if (completion) completion(!error, error);
    });
  });
}

SaveResult ObjectContext::saveAndWait() {
  assert(store_.loop_->isLoopThread());
  if (state_->unsaved.empty() && state_->savesInFlight == 0) return SaveResult{};
  if (!store_.writer_) {
    StorageError error = notOpenError();
    consoleLog("object store %s: save failed: %s", store_.file().filename().c_str(), error.description.c_str());
    return SaveResult{false, error};
  }
  SaveSnapshot snapshot = takeSnapshot(*state_, store_.slots_);
  std::optional<StorageError> error;
  store_.writer_->runAndWait([&](Database& db) {
    if (!snapshot.ops.empty()) error = writeAll(db, snapshot.ops);
  });
  if (snapshot.ops.empty()) return SaveResult{};
  if (!error) {
    for (const auto& key : snapshot.keys) {
      auto it = state_->inFlight.find(key);
      if (it != state_->inFlight.end()) it->second.object->inserted_ = false;
    }
  }
  finishSave(*state_, snapshot.keys, error, store_.file());
  return SaveResult{!error, error};
}

}  // namespace platform::storage
