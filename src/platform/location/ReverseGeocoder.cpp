/*
 * Answers a reverse-geocode request by posting a task to the main loop that runs after the device
 * profile's delay. The task picks the profile's place nearest the coordinate within
 * kMatchRadiusMetres, or takes the profile's error, and hands the result to the delegate. The
 * delegate and the handles of pending tasks live in a shared State. Posted tasks reach that State
 * only through a weak pointer, so a task that outlives its geocoder finds nothing and returns. The
 * destructor cancels whatever is still pending.
 */
#include "platform/location/ReverseGeocoder.h"

#include <cmath>
#include <vector>

#include "platform/device/Device.h"
#include "platform/location/GeoDistance.h"
#include "platform/location/MapEngine.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"

namespace platform::location {

struct ReverseGeocoder::State {
  ReverseGeocoder* owner = nullptr;
  ReverseGeocoderDelegate* delegate = nullptr;
  std::vector<TaskHandle> pending;
};

ReverseGeocoder::ReverseGeocoder() : state_(std::make_shared<State>()) { state_->owner = this; }

ReverseGeocoder::~ReverseGeocoder() {
  for (auto& task : state_->pending) task.cancel();
}

void ReverseGeocoder::setDelegate(ReverseGeocoderDelegate* delegate) { state_->delegate = delegate; }

bool ReverseGeocoder::reverseGeoCode(GeoCoordinate coordinate) {
  if (!MapEngine::shared().isStarted()) return false;
  if (!std::isfinite(coordinate.latitude) || !std::isfinite(coordinate.longitude) ||
      std::abs(coordinate.latitude) > 90 || std::abs(coordinate.longitude) > 180) {
    return false;
  }
  const auto delay = Device::current().profile().location.geocodeDelay;
  std::weak_ptr<State> weak = state_;
  // Drops the handles of tasks that already ran or were cancelled, so the list keeps only tasks
  // still waiting.
  std::erase_if(state_->pending, [](const TaskHandle& task) { return !task.isPending(); });
  state_->pending.push_back(Process::current().mainLoop().postAfter(delay, [weak, coordinate] {
    auto state = weak.lock();
    if (!state || !state->delegate) return;
    // The profile is read again when the task runs: places or an error set during the delay decide
    // the answer, while the delay itself was taken when the request was made.
    const LocationFacts facts = Device::current().profile().location;
    ReverseGeoCodeResult result;
    result.location = coordinate;
    int error = kResultNotFound;
    if (facts.geocodeError) {
      error = *facts.geocodeError;
    } else {
      const PlaceFact* nearest = nullptr;
      // Starting the best distance at the radius means a place farther than kMatchRadiusMetres
      // never matches; with `<=` a later place at an equal distance wins, so two places both 1200
      // m away give the later one.
      double best = kMatchRadiusMetres;
      for (const auto& place : facts.places) {
        const double metres = distanceBetween(coordinate, place.coordinate);
        if (metres <= best) {
          best = metres;
          nearest = &place;
        }
      }
      if (nearest) {
        error = kNoError;
        result.address = nearest->address;
        result.addressDetail = {nearest->streetNumber, nearest->streetName, nearest->district, nearest->city,
                                nearest->province};
        // A match reports the place's own coordinate rather than the one asked; without a match
        // the asked point stays.
        result.location = nearest->coordinate;
      }
    }
    state->delegate->onGetReverseGeoCodeResult(*state->owner, result, error);
  }));
  return true;
}

}  // namespace platform::location
