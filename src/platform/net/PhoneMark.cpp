/*
 * Registers a mark for an origin in the current Process's mark registry and removes it on
 * destruction or move-assignment. A move hands the registration over, leaving the source with
 * none, so the mark is removed once.
 */
#include "platform/net/PhoneMark.h"

#include <utility>

#include "platform/device/KernelChance.h"
#include "platform/net/HttpEngine.h"

namespace platform::net {

std::optional<std::string> PhoneMark::drawn() { return kernelChanceHex(kBytes); }

PhoneMark::PhoneMark(const std::string& origin, std::string mark)
    : registry_(detail::HttpEngine::ofCurrentProcess()->marks()) {
  // An origin the registry does not accept yields no id; dropping the registry makes this object
  // vouch for nothing and makes withdraw() a no-op.
  const auto id = registry_->add(origin, std::move(mark));
  if (id) {
    id_ = *id;
  } else {
    registry_.reset();
  }
}

PhoneMark::~PhoneMark() { withdraw(); }

// The source is left with no registry and id 0, so its destructor removes nothing.
PhoneMark::PhoneMark(PhoneMark&& other) noexcept
    : registry_(std::move(other.registry_)), id_(std::exchange(other.id_, 0)) {}

PhoneMark& PhoneMark::operator=(PhoneMark&& other) noexcept {
  // Without this check, withdraw() would remove this object's own mark and then move in the
  // now-empty registry.
  if (this != &other) {
    withdraw();
    registry_ = std::move(other.registry_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void PhoneMark::withdraw() {
  if (registry_) registry_->remove(id_);
  // Reset after removal, so a repeated call removes nothing.
  registry_.reset();
  id_ = 0;
}

}  // namespace platform::net
