/*
 * Keeps each Process's current service in a per-Process singleton slot guarded by a mutex, so
 * current and setCurrent work from any thread.
 */
#include "platform/im/ImService.h"

#include <mutex>
#include <utility>

#include "platform/im/InProcessImService.h"
#include "platform/runtime/Process.h"

namespace platform::im {

namespace {

// The Process's choice of service.
class ImServiceSlot {
 public:
  std::mutex mutex;
  std::shared_ptr<ImService> service;
};

}  // namespace

std::shared_ptr<ImService> ImService::current() {
  auto& slot = Process::current().singleton<ImServiceSlot>();
  std::lock_guard lock(slot.mutex);
  // Made lazily on first use when none was set; after setCurrent with null, the next call makes a
  // fresh in-process service.
  if (!slot.service) slot.service = InProcessImService::create();
  return slot.service;
}

void ImService::setCurrent(std::shared_ptr<ImService> service) {
  auto& slot = Process::current().singleton<ImServiceSlot>();
  std::lock_guard lock(slot.mutex);
  slot.service = std::move(service);
}

}  // namespace platform::im
