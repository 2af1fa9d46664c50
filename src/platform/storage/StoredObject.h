#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/storage/Attribute.h"
#include "platform/storage/EntityDescription.h"

namespace platform::storage {

namespace detail {
struct ContextState;
}

// One object of an entity in a context: its attribute values, changed in memory and written by the context's
// next save. A context gives out at most one object per stored record, so every holder sees the same changes.
// Shared by the context and its callers; same thread as its context (the main thread). An object found by a
// thread's own context (ObjectStore::contextForCurrentThread) is a copy that belongs to no context: it may be
// handed to another thread, and changing it changes nothing stored.
class StoredObject : public std::enable_shared_from_this<StoredObject> {
  struct PassKey {
    explicit PassKey() = default;
  };

 public:
  // Objects are made by their context only.
  StoredObject(PassKey, const EntityDescription& entity, size_t slot, int64_t objectId,
               std::vector<AttributeValue> values, std::weak_ptr<detail::ContextState> context);

  const EntityDescription& entity() const { return *entity_; }
  // The object's key in its store, fixed when the object is made and never reused while it exists.
  int64_t objectId() const { return objectId_; }

  template <class T>
  std::optional<T> get(const Attribute<T>& attribute) const {
    const T* v = std::get_if<T>(&value(attribute.name));
    return v ? std::optional<T>(*v) : std::nullopt;
  }
  // Ignored (asserted in debug builds) for an attribute the entity does not declare with that type.
  template <class T>
  void set(const Attribute<T>& attribute, std::type_identity_t<std::optional<T>> value) {
    setValue(attribute.name, value ? AttributeValue(std::move(*value)) : AttributeValue());
  }

  // Missing for an attribute the entity does not declare.
  const AttributeValue& value(std::string_view attribute) const;
  // False, changing nothing, for an unknown attribute or a value of another type.
  bool setValue(std::string_view attribute, AttributeValue value);
  const std::vector<AttributeValue>& values() const { return values_; }

  // Deleted in its context (the record goes at the next save).
  bool isDeleted() const { return deleted_; }
  // Made in its context and not yet written by a save that completed.
  bool isInserted() const { return inserted_; }

 private:
  friend class ObjectContext;
  // With the context's mutex held.
  void markChanged(detail::ContextState& context);

  const EntityDescription* entity_;
  size_t slot_;
  int64_t objectId_;
  std::vector<AttributeValue> values_;
  std::weak_ptr<detail::ContextState> context_;
  bool deleted_ = false;
  bool inserted_ = false;
  bool unsaved_ = false;  // listed among the context's unsaved objects
  int savesInFlight_ = 0;
};

using ObjectPtr = std::shared_ptr<StoredObject>;

}  // namespace platform::storage
