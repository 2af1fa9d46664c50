/*
 * Runs the map component's one-shot location request on the Process's main loop. The service and
 * the posted task share State through a shared_ptr: the service owns it, the task holds only a
 * weak reference. A start posts one task, due after the profile's delay. That task reads the
 * device profile when it fires and gives the delegate a position or an error, and a stop cancels
 * the task and reports the stop.
 */
#include "platform/location/LocationService.h"

#include "platform/device/Device.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"

namespace platform::location {

struct LocationService::State {
  LocationServiceDelegate* delegate = nullptr;
  bool running = false;
  TaskHandle pending;
};

LocationService::LocationService() : state_(std::make_shared<State>()) {}

// Cancelling here, together with the weak reference in the task, keeps a destroyed service from
// receiving an answer.
LocationService::~LocationService() { state_->pending.cancel(); }

void LocationService::setDelegate(LocationServiceDelegate* delegate) { state_->delegate = delegate; }

bool LocationService::isLocating() const { return state_->running; }

bool LocationService::locationServicesEnabled() { return Device::current().profile().location.servicesEnabled; }

LocationAuthorization LocationService::authorizationStatus() {
  return Device::current().profile().location.authorization;
}

void LocationService::startUserLocationService() {
  if (state_->pending.isPending()) return;
  state_->running = true;
  const auto delay = Device::current().profile().location.fixDelay;
  std::weak_ptr<State> weak = state_;
  // Only a weak_ptr is captured, so the queued task neither keeps State alive nor touches it once
  // the service is gone.
  state_->pending = Process::current().mainLoop().postAfter(delay, [weak] {
    auto state = weak.lock();
    // running is false after a stop, so an answer that runs after stopUserLocationService is
    // dropped even if cancelling came too late.
    if (!state || !state->running) return;
    const LocationFacts facts = Device::current().profile().location;
    const bool allowed =
        facts.authorization == LocationAuthorization::Always || facts.authorization == LocationAuthorization::WhenInUse;
    // Both switches are checked before the position, so a denied app gets kDenied even when the
    // device has no position.
    if (!facts.servicesEnabled || !allowed) {
      if (state->delegate) {
        state->delegate->didFailToLocateUserWithError(
            {LocationError::kDenied, "the app may not use the device's location"});
      }
      return;
    }
    if (!facts.position) {
      if (state->delegate) {
        state->delegate->didFailToLocateUserWithError({LocationError::kLocationUnknown, "the position is unknown"});
      }
      return;
    }
    if (state->delegate)
      state->delegate->didUpdateUserLocation({*facts.position, Process::current().clock().wallNow()});
  });
}

void LocationService::stopUserLocationService() {
  state_->pending.cancel();
  // running stays true after an answer has been delivered, so a later stop still reports
  // didStopLocatingUser. A second stop reports nothing.
  if (!state_->running) return;
  state_->running = false;
  if (state_->delegate) state_->delegate->didStopLocatingUser();
}

}  // namespace platform::location
