/*
 * Keeps the device's last known place in one shared model. The constructor restores the model from
 * the archive file. A device fix starts a reverse geocode and stops the location service; the
 * geocode answer fills the model, archives it and posts the found notification. A failure only
 * clears isSucced and posts the failure notification. beginUserLocation picks the device-location
 * path or the IP-lookup path and drives it from one repeating timer. Writers change the model
 * under modelMutex_, and archiveModel takes the same mutex, so it is called only after the
 * writer's lock is released.
 */
#include "core/session/BaiduLocationManager.h"

#include "Utils/NotificationNames.h"
#include "core/network/InterfaceManager.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/fs/FileManager.h"
#include "platform/location/GeoDistance.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"

namespace location = platform::location;

BaiduLocationManager& BaiduLocationManager::instance() {
  return platform::Process::current().singleton<BaiduLocationManager>();
}

std::string BaiduLocationManager::documentFilePath(std::string_view name) {
  return (platform::fs::documentsDirectory() / std::string(name)).string();
}

BaiduLocationManager::BaiduLocationManager() {
  std::optional<LocationModel> archived;
  const std::string file = documentFilePath(kArchiveFileName);
  platform::fs::setAsideIfNotAFile(file, "location archive");
  if (auto data = platform::fs::readOwnFile(file)) {
    archived = platform::KeyedUnarchiver::unarchiveObjectOfClass<LocationModel>(*data);
  }
  // A missing or undecodable archive gives a default LocationModel, so locationModel_ is never
  // null after construction.
  locationModel_ = std::make_shared<LocationModel>(archived ? std::move(*archived) : LocationModel());
  initUserLocationService();
}

BaiduLocationManager::~BaiduLocationManager() { removeTimers(); }

LocationModel BaiduLocationManager::currentPlace() const {
  std::lock_guard lock(modelMutex_);
  LocationModel place = locationModel_->copy();
  // isSucced is set explicitly from the live model. The lock means a reader on another thread sees
  // a whole copy, never one half-written by the main thread.
  place.isSucced = locationModel_->isSucced;
  return place;
}

bool BaiduLocationManager::isLocationServiceOn() const {
  using platform::LocationAuthorization;
  const auto status = location::LocationService::authorizationStatus();
  // A user who has not yet been asked counts as off, just like one who was refused, so
  // beginUserLocation sends both to the IP lookup.
  return location::LocationService::locationServicesEnabled() && status != LocationAuthorization::NotDetermined &&
         status != LocationAuthorization::Restricted && status != LocationAuthorization::Denied;
}

void BaiduLocationManager::initUserLocationService() {
  locService_ = std::make_unique<location::LocationService>();
  locService_->setDelegate(this);
}

void BaiduLocationManager::startLocation() { locService_->startUserLocationService(); }

void BaiduLocationManager::stopLocation() { locService_->stopUserLocationService(); }

void BaiduLocationManager::didUpdateUserLocation(const location::UserLocation& fix) {
  clloction_ = fix;
  userLatitude_ = fix.coordinate.latitude;
  userLongitude_ = fix.coordinate.longitude;
  // A new geocoder replaces one still waiting, whose answer is then dropped: the newer fix wins.
  geocoder_ = std::make_unique<location::ReverseGeocoder>();
  geocoder_->setDelegate(this);
  geocoder_->reverseGeoCode(fix.coordinate);
  // One fix is taken for each start; the repeating timer starts the service again on its next
  // tick.
  stopLocation();
}

void BaiduLocationManager::didFailToLocateUserWithError(const location::LocationError& /*error*/) {
  stopLocation();
  {
    std::lock_guard lock(modelMutex_);
    // The last city and coordinates stay as they were; only the success flag drops.
    locationModel_->isSucced = false;
  }
  platform::NotificationCenter::defaultCenter().post(kNotificationGetCurrentLocationFail);
}

void BaiduLocationManager::onGetReverseGeoCodeResult(location::ReverseGeocoder& /*searcher*/,
                                                     const location::ReverseGeoCodeResult& result, int error) {
  // An answer that carries an error holds no place; taking it would wipe the last good city and coordinates
  // and announce them as found.
  if (error != location::ReverseGeocoder::kNoError) {
    {
      std::lock_guard lock(modelMutex_);
      locationModel_->isSucced = false;
    }
    platform::NotificationCenter::defaultCenter().post(kNotificationGetCurrentLocationFail);
    return;
  }
  {
    std::lock_guard lock(modelMutex_);
    locationModel_->isSucced = true;
    locationModel_->city = result.addressDetail.city;
    locationModel_->address = result.address;
    locationModel_->latitude = result.location.latitude;
    locationModel_->longitude = result.location.longitude;
  }
  // This call comes after the locked block because archiveModel locks the same non-recursive
  // mutex; calling it inside the block would deadlock.
  archiveModel();
  platform::NotificationCenter::defaultCenter().post(kNotificationGetCurrentLocation);
}

void BaiduLocationManager::takeCityFromLookup(const std::string& city) {
  {
    std::lock_guard lock(modelMutex_);
    locationModel_->city = city;
  }
  archiveModel();
}

void BaiduLocationManager::archiveModel() const {
  std::optional<std::string> data;
  {
    std::lock_guard lock(modelMutex_);
    // The model is serialised under the lock, and the slow file write happens after the lock is
    // released.
    data = platform::KeyedArchiver::archivedDataWithRootObject(*locationModel_);
  }
  // A failed write leaves the place in memory; the next answer tries again.
  if (data) platform::fs::writeFileAtomically(documentFilePath(kArchiveFileName), *data);
}

void BaiduLocationManager::beginUserLocation() {
  if (isLocationServiceOn()) {
    schedule(locationTimer_, &BaiduLocationManager::startLocation);
  } else {
    startUpTimer();
  }
}

void BaiduLocationManager::startUpTimer() { schedule(ipTaoBaoTimer_, &BaiduLocationManager::getLocationByTaobaoAPI); }

void BaiduLocationManager::schedule(std::shared_ptr<platform::Timer>& slot, void (BaiduLocationManager::*tick)()) {
  // Both timers are removed first, so switching between device location and IP lookup never leaves
  // the other one still ticking.
  removeTimers();
  const ConfigModel config = configModel_ ? *configModel_ : ConfigModel::defaults();
  // The period is half the configured interval: an interval of 60 s refreshes every 30 s.
  const double seconds = 0.5 * config.intervalSeconds();
  // A configuration without a positive interval would make a timer that never rests.
  if (!(seconds > 0)) return;
  const auto period = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(seconds));
  // The timer captures this; the destructor calls removeTimers, so no tick reaches a destroyed
  // manager.
  slot = platform::Timer::scheduledTimer(period, true, [this, tick](platform::Timer&) { (this->*tick)(); });
  // The first refresh happens now rather than one period later.
  slot->fire();
}

void BaiduLocationManager::removeTimers() {
  if (locationTimer_) locationTimer_->invalidate();
  if (ipTaoBaoTimer_) ipTaoBaoTimer_->invalidate();
  locationTimer_.reset();
  ipTaoBaoTimer_.reset();
}

void BaiduLocationManager::getLocationByTaobaoAPI() {
  // The completion ignores its arguments; this call only starts the lookup.
  InterfaceManager::getCityCompletion([](bool, std::optional<std::string>, ReplyObject) {});
}

double BaiduLocationManager::distanceToLongitude(double longitude, double latitude) const {
  if (!clloction_) return 0;
  // The argument order is swapped into the coordinate's latitude, longitude order.
  return location::distanceBetween(clloction_->coordinate, {latitude, longitude});
}
