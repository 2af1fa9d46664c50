#include "chatkit/XHLocationHelper.h"

namespace location = platform::location;

XHLocationHelper::XHLocationHelper() { setup(); }

XHLocationHelper::~XHLocationHelper() {
  // Detached first, so stopping the service on the way out tells nobody.
  locationManager_->setDelegate(nullptr);
  if (geocoder_) geocoder_->setDelegate(nullptr);
}

void XHLocationHelper::setup() {
  locationManager_ = std::make_unique<location::LocationService>();
  locationManager_->setDelegate(this);
}

void XHLocationHelper::getCurrentGeolocationsCompled(DidGetGeolocationsCompledBlock compled) {
  didGetGeolocationsCompledBlock_ = std::move(compled);
  locationManager_->startUserLocationService();
}

void XHLocationHelper::didUpdateUserLocation(const location::UserLocation& fix) {
  // A new geocoder per fix: the earlier one's answer, if still on its way, is dropped with it.
  geocoder_ = std::make_unique<location::ReverseGeocoder>();
  geocoder_->setDelegate(this);
  const bool asked = geocoder_->reverseGeoCode(fix.coordinate);
  locationManager_->stopUserLocationService();
  if (!asked) {
    // The geocoder refuses to ask (no map engine): the caller hears of no places, as for a geocoding error.
    geocoder_.reset();
    if (auto block = didGetGeolocationsCompledBlock_) block({});
  }
}

void XHLocationHelper::didFailToLocateUserWithError(const location::LocationError& /*error*/) {
  locationManager_->stopUserLocationService();
}

void XHLocationHelper::onGetReverseGeoCodeResult(location::ReverseGeocoder& /*searcher*/,
                                                 const location::ReverseGeoCodeResult& result, int error) {
  Places places;
  if (error == location::ReverseGeocoder::kNoError) places.push_back(result);
  if (auto block = didGetGeolocationsCompledBlock_) block(places);
}
