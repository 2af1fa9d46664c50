#pragma once

#include <memory>
#include <string>

#include "platform/device/DeviceProfile.h"

namespace platform::location {

// The parts of an address the reverse geocoder names.
struct AddressComponent {
  std::string streetNumber;
  std::string streetName;
  std::string district;
  std::string city;
  std::string province;
};

struct ReverseGeoCodeResult {
  std::string address;
  AddressComponent addressDetail;
  // The point the answer is for.
  GeoCoordinate location;
};

class ReverseGeocoder;

// Callback of the reverse geocoder, on the main thread.
class ReverseGeocoderDelegate {
 public:
  virtual ~ReverseGeocoderDelegate() = default;
  virtual void onGetReverseGeoCodeResult(ReverseGeocoder& /*searcher*/, const ReverseGeoCodeResult& /*result*/,
                                         int /*error*/) {}
};

// The map component's reverse geocoder. It answers with the place of the device profile that lies nearest to
// the coordinate within kMatchRadiusMetres, after the profile's `location.geocodeDelay`; with no such place
// the answer is kResultNotFound and an empty address for the asked point, and the profile's `geocodeError`,
// when set, makes every answer that error. Main thread.
class ReverseGeocoder {
 public:
  static constexpr int kNoError = 0;
  static constexpr int kResultNotFound = 4;
  static constexpr double kMatchRadiusMetres = 5000;

  ReverseGeocoder();
  ~ReverseGeocoder();
  ReverseGeocoder(const ReverseGeocoder&) = delete;
  ReverseGeocoder& operator=(const ReverseGeocoder&) = delete;

  // Not retained.
  void setDelegate(ReverseGeocoderDelegate* delegate);
  // False, and no answer, when the engine is not started or the coordinate is not a point on the earth.
  bool reverseGeoCode(GeoCoordinate coordinate);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform::location
