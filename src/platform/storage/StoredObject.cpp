/*
 * Keeps one object's attribute values in the entity's declared order. Reads and writes find a slot
 * through the entity's indexOf. When the object's context still exists, a change is made under the
 * context's mutex and the object is listed once among the context's unsaved objects. The context
 * is held weakly, so an object without a live context changes only in memory.
 */
#include "platform/storage/StoredObject.h"

#include <cassert>

#include "platform/storage/ContextState.h"

namespace platform::storage {
namespace {
// A static empty value, so the reference returned for an unknown attribute stays valid.
const AttributeValue kMissing;
}

StoredObject::StoredObject(PassKey, const EntityDescription& entity, size_t slot, int64_t objectId,
                           std::vector<AttributeValue> values, std::weak_ptr<detail::ContextState> context)
    : entity_(&entity), slot_(slot), objectId_(objectId), values_(std::move(values)), context_(std::move(context)) {}

const AttributeValue& StoredObject::value(std::string_view attribute) const {
  auto index = entity_->indexOf(attribute);
  return index ? values_[*index] : kMissing;
}

bool StoredObject::setValue(std::string_view attribute, AttributeValue value) {
  auto index = entity_->indexOf(attribute);
  // The attribute must be declared and the value must fit its declared type. Debug builds assert
  // on a mismatch; release builds return false and change nothing.
  bool fits = index && fitsType(value, entity_->attributes()[*index].type);
  assert(fits && "attribute not declared by the entity with that type");
  if (!fits) return false;
  auto context = context_.lock();
  // Without a live context, the value changes but is never listed for a save.
  if (!context) {
    values_[*index] = std::move(value);
    return true;
  }
  std::lock_guard lock(context->mutex);
  values_[*index] = std::move(value);
  markChanged(*context);
  return true;
}

void StoredObject::markChanged(detail::ContextState& context) {
  // The flag keeps the object from being listed twice before a save. shared_from_this requires the
  // object to be owned by a shared_ptr.
  if (unsaved_) return;
  unsaved_ = true;
  context.unsaved.push_back(shared_from_this());
}

}  // namespace platform::storage
