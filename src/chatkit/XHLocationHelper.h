// Serves the multimedia menu's location entry: one fix of the device's position, turned into places by the
// reverse geocoder and handed to a block. It asks for no permission itself; a refused or failed fix ends
// quietly. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/location/LocationService.h"
#include "platform/location/ReverseGeocoder.h"

class XHLocationHelper : public platform::location::LocationServiceDelegate,
                         public platform::location::ReverseGeocoderDelegate {
 public:
  using Places = std::vector<platform::location::ReverseGeoCodeResult>;
  using DidGetGeolocationsCompledBlock = std::function<void(const Places& placemarks)>;

  XHLocationHelper();
  ~XHLocationHelper() override;
  XHLocationHelper(const XHLocationHelper&) = delete;
  XHLocationHelper& operator=(const XHLocationHelper&) = delete;

  // Replaces a block kept from an earlier request; the block stays kept after it was called.
  void getCurrentGeolocationsCompled(DidGetGeolocationsCompledBlock compled);

  platform::location::LocationService& locationManager() { return *locationManager_; }

  void didUpdateUserLocation(const platform::location::UserLocation& location) override;
  void didFailToLocateUserWithError(const platform::location::LocationError& error) override;
  void onGetReverseGeoCodeResult(platform::location::ReverseGeocoder& searcher,
                                 const platform::location::ReverseGeoCodeResult& result, int error) override;

 private:
  void setup();

  std::unique_ptr<platform::location::LocationService> locationManager_;
  // Owned here, so an answer never reaches a released helper.
  std::unique_ptr<platform::location::ReverseGeocoder> geocoder_;
  DidGetGeolocationsCompledBlock didGetGeolocationsCompledBlock_;
};
