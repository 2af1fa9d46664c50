#pragma once

#include <memory>
#include <string>

#include "platform/device/DeviceProfile.h"
#include "platform/runtime/Clock.h"

namespace platform::location {

// One fix of the device's position.
struct UserLocation {
  GeoCoordinate coordinate;
  WallTime timestamp;
};

// Why a fix could not be had, with the system's codes.
struct LocationError {
  static constexpr int kLocationUnknown = 0;
  static constexpr int kDenied = 1;
  int code = kLocationUnknown;
  std::string description;
};

// Callbacks of the device-location service, on the main thread. Every method may be left out.
class LocationServiceDelegate {
 public:
  virtual ~LocationServiceDelegate() = default;
  virtual void didUpdateUserLocation(const UserLocation& /*location*/) {}
  virtual void didStopLocatingUser() {}
  virtual void didFailToLocateUserWithError(const LocationError& /*error*/) {}
};

// The map component's device-location service. A start yields one answer after the profile's
// `location.fixDelay`: a fix at the profile's position, or a failure when location services are off, the app
// is not allowed to locate, or the device has no position. The position is read when the answer is due, so a
// device that moves meanwhile is found where it then is. Main thread.
class LocationService {
 public:
  LocationService();
  ~LocationService();
  LocationService(const LocationService&) = delete;
  LocationService& operator=(const LocationService&) = delete;

  // Not retained: the delegate clears itself or outlives the service.
  void setDelegate(LocationServiceDelegate* delegate);
  // Does nothing while a start is still waiting for its answer.
  void startUserLocationService();
  // Drops a pending answer and, when the service was running, tells the delegate it stopped.
  void stopUserLocationService();
  bool isLocating() const;

  static bool locationServicesEnabled();
  static LocationAuthorization authorizationStatus();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform::location
