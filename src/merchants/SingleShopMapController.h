#pragma once

#include <memory>
#include <optional>
#include <string>

#include "merchants/AnnotationModel.h"
#include "merchants/ShopMapScreen.h"
#include "platform/device/DeviceProfile.h"
#include "views/MapLocationScreen.h"

// Where one shop is: the map opens on the region around the device's last fix and then centres on the shop's
// place, given as "latitude,longitude" before the push, with one pin there. A place that is empty or not two
// decimal numbers shows no pin. The user's position, zoom buttons and a locate button as on the all-shops map;
// after a locate tap every fix recentres the map on the user. It sends no request. Main thread.
class SingleShopMapController : public ShopMapScreen, public MapLocationScreen {
 public:
  void setLocation(const std::string& location) override { location_ = location; }
  const std::string& location() const { return location_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void passLocationValue();
  void showAnimations();
  void setUserImage();
  void beginLocation() override;
  void startLocation();

  bool showCurrentLocation() const { return showCurrentLocation_; }
  // The pinned place; none when the location names none.
  std::optional<platform::GeoCoordinate> pinCoordinate() const;
  // Null when there is no pin or it is out of sight.
  std::shared_ptr<platform::location::AnnotationView> pinView() const;

  // "22.54,113.95" as latitude 22.54 and longitude 113.95, each read in single precision; none for anything
  // else.
  static std::optional<platform::GeoCoordinate> coordinateOf(const std::string& location);

  // The map's delegate.
  std::shared_ptr<platform::location::AnnotationView> viewForAnnotation(
      platform::location::MapView& map, const std::shared_ptr<platform::location::Annotation>& annotation) override;
  void didSelectAnnotationView(platform::location::MapView& map, platform::location::AnnotationView& view) override;
  void didDeselectAnnotationView(platform::location::MapView& map, platform::location::AnnotationView& view) override;
  // The location service's delegate: the service stops after each fix; after a locate tap the fix recentres.
  void didUpdateUserLocation(const platform::location::UserLocation& location) override;

 private:
  bool showCurrentLocation_ = false;
  std::string location_;
  std::shared_ptr<AnnotationModel> pin_;
};
