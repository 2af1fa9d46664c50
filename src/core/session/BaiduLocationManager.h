#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/network/ConfigModel.h"
#include "core/session/LocationModel.h"
#include "platform/location/LocationService.h"
#include "platform/location/ReverseGeocoder.h"

namespace platform {
class Process;
class Timer;
}  // namespace platform

// Finds the device's place: one fix from the device-location service, its address from the reverse
// geocoder, kept in one LocationModel that is archived to Documents "kLocationModelPath" so the last place is
// known from the first moment of the next launch. Without location access the city comes from the IP lookup.
// Main thread, except where a method says otherwise.
class BaiduLocationManager : public platform::location::LocationServiceDelegate,
                             public platform::location::ReverseGeocoderDelegate {
 public:
  static constexpr const char* kArchiveFileName = "kLocationModelPath";

  // Any thread; the first use makes it.
  static BaiduLocationManager& instance();
  static std::string documentFilePath(std::string_view name);

  bool isLocationServiceOn() const;
  void initUserLocationService();
  void startLocation();
  void stopLocation();
  // Refreshes at half the configuration's interval from now on: by device location when it is allowed,
  // otherwise by IP lookup. Called each time the app returns to the foreground.
  void beginUserLocation();
  void startUpTimer();
  void removeTimers();
  void getLocationByTaobaoAPI();
  // Metres from the last fix to the point; 0 before the first fix.
  double distanceToLongitude(double longitude, double latitude) const;

  // The one model of the process, changed in place. Read it on the main thread.
  const std::shared_ptr<LocationModel>& locationModel() const { return locationModel_; }
  // Any thread: a copy of the model as it stands.
  LocationModel currentPlace() const;
  // The IP lookup's city: set on the model, which is archived. Nothing else changes.
  void takeCityFromLookup(const std::string& city);

  // The configuration whose interval times the refresh; the one in force at launch.
  const std::shared_ptr<const ConfigModel>& configModel() const { return configModel_; }
  void setConfigModel(std::shared_ptr<const ConfigModel> config) { configModel_ = std::move(config); }

  double userLatitude() const { return userLatitude_; }
  double userLongitude() const { return userLongitude_; }
  const std::optional<platform::location::UserLocation>& clloction() const { return clloction_; }
  // The city name of earlier versions; nothing writes it.
  const std::optional<std::string>& cityName() const { return cityName_; }

  const std::shared_ptr<platform::Timer>& locationTimer() const { return locationTimer_; }
  const std::shared_ptr<platform::Timer>& ipTaoBaoTimer() const { return ipTaoBaoTimer_; }

  // Delegate of the device-location service and of the reverse geocoder.
  void didUpdateUserLocation(const platform::location::UserLocation& location) override;
  void didStopLocatingUser() override {}
  void didFailToLocateUserWithError(const platform::location::LocationError& error) override;
  void onGetReverseGeoCodeResult(platform::location::ReverseGeocoder& searcher,
                                 const platform::location::ReverseGeoCodeResult& result, int error) override;

  ~BaiduLocationManager() override;

 private:
  friend class platform::Process;
  BaiduLocationManager();

  void archiveModel() const;
  void schedule(std::shared_ptr<platform::Timer>& slot, void (BaiduLocationManager::*tick)());

  // Guards the model's fields for readers on other threads; the main thread is the only writer.
  mutable std::mutex modelMutex_;
  std::shared_ptr<LocationModel> locationModel_;
  std::shared_ptr<const ConfigModel> configModel_;
  std::shared_ptr<platform::Timer> locationTimer_;
  std::shared_ptr<platform::Timer> ipTaoBaoTimer_;
  std::unique_ptr<platform::location::LocationService> locService_;
  std::unique_ptr<platform::location::ReverseGeocoder> geocoder_;
  double userLatitude_ = 0;
  double userLongitude_ = 0;
  std::optional<platform::location::UserLocation> clloction_;
  std::optional<std::string> cityName_;
};
