#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/storage/EntityDescription.h"
#include "platform/storage/FetchRequest.h"
#include "platform/storage/Predicate.h"
#include "platform/storage/SortDescriptor.h"
#include "platform/storage/StorageError.h"
#include "platform/storage/StoredObject.h"

namespace platform::storage {

class Database;
class ObjectStore;

namespace detail {
struct ContextState;
struct SaveBatch;
}  // namespace detail

struct SaveResult {
  bool success = false;  // false without an error: there was nothing to save
  std::optional<StorageError> error;
};

// The main context of an object store: every find, create, delete and save of the app's stores, on the main
// thread. Finds and counts see the context's own changes at once, saved or not: made objects are found,
// changed ones match by their new values and deleted ones are gone. A save hands the changes to the store's
// writer; until it completes they stay visible here, and a failed save leaves them to the next save.
// Fetch errors give none or an empty list; errors of a save go to its completion, to the console and to the
// store's save-failure handler. A save fails, writing nothing, once the store's files can no longer be written.
//
// A thread other than the main one gets a child context of its own (ObjectStore::contextForCurrentThread),
// which reads through the store's connection in turn with the main context and the writer. A child only reads: its finds and counts see what the main context sees at the moment of the call (the file and the main
// context's changes, saved or not), and give copies that belong to no context. It makes and deletes nothing,
// and its saves fail. Used on its own thread only.
class ObjectContext {
 public:
  using SaveCompletion = std::function<void(bool success, const std::optional<StorageError>& error)>;

  ~ObjectContext();
  ObjectContext(const ObjectContext&) = delete;
  ObjectContext& operator=(const ObjectContext&) = delete;

  // A new object of the entity, every attribute missing; null when the entity cannot be declared, and in a
  // child context.
  ObjectPtr create(const EntityDescription& entity);
  // Deletes an object of this context (others, and every object in a child context, are ignored); it is gone
  // from finds at once.
  void deleteObject(const ObjectPtr& object);

  // None on a fetch error (the store is not open, an attribute the entity does not declare).
  std::optional<std::vector<ObjectPtr>> execute(const FetchRequest& request);
  std::vector<ObjectPtr> findAll(const EntityDescription& entity, const Predicate& predicate = {},
                                 const std::optional<SortDescriptor>& sort = std::nullopt);
  ObjectPtr findFirst(const EntityDescription& entity, const Predicate& predicate = {},
                      const std::optional<SortDescriptor>& sort = std::nullopt);
  template <class T>
  ObjectPtr findFirstByAttribute(const EntityDescription& entity, const Attribute<T>& attribute,
                                 std::type_identity_t<std::optional<T>> value) {
    return findFirst(entity, Predicate().where(attribute, std::move(value)));
  }
  template <class T>
  std::vector<ObjectPtr> findAllByAttribute(const EntityDescription& entity, const Attribute<T>& attribute,
                                            std::type_identity_t<std::optional<T>> value) {
    return findAll(entity, Predicate().where(attribute, std::move(value)));
  }
  // Counted by the store, without making objects; 0 on a fetch error.
  int64_t count(const EntityDescription& entity, const Predicate& predicate = {});

  bool hasChanges() const;
  // True while a save handed to the writer has not yet reported back.
  bool hasSavesInFlight() const;

  bool isChild() const { return parent_ != nullptr; }

  // Saves every change made so far; the completion (which may be empty) runs on the main loop afterwards.
  // With nothing to save nothing is written and it gets false without an error, after the saves still in flight
  // have reported.
  void save(SaveCompletion completion = nullptr);
  // Saves every change made so far and returns once it, and every save before it, is in the file.
  SaveResult saveAndWait();

 private:
  friend class ObjectStore;
  // The main context when `parent` is null; else a child of it.
  explicit ObjectContext(ObjectStore& store, ObjectContext* parent = nullptr);
  void assertOwnThread() const;
  // The objects of one entity whose values only memory has: unsaved, or in a save not yet reported back. A
  // child gets copies of its parent's, taken under the parent's lock.
  std::map<int64_t, ObjectPtr> pendingObjects(size_t slot) const;
  // The unsaved changes as one batch, moved to the saves in flight.
  std::shared_ptr<detail::SaveBatch> takeUnsaved();
  static void finishSave(detail::ContextState& state, const std::shared_ptr<detail::SaveBatch>& batch,
                         const std::optional<StorageError>& error, const std::filesystem::path& file);

  ObjectStore& store_;
  ObjectContext* parent_ = nullptr;
  std::thread::id thread_;
  std::shared_ptr<detail::ContextState> state_;
};

}  // namespace platform::storage
