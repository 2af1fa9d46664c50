#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/device/DeviceProfile.h"
#include "platform/ui/ImageView.h"
#include "views/BaseViewController.h"
#include "views/MapLocationScreen.h"

// The one-shop map as its openers need it: made with a plain init, given a title and the shop's place as
// "latitude,longitude" before it is pushed, it centres on that place with one pin. A place that is empty or
// not two decimal numbers shows no pin. The map component's view with the user's position, zoom and locate
// buttons comes with the map screens themselves. Main thread.
class SingleShopMapController : public BaseViewController, public MapLocationScreen {
 public:
  void setLocation(const std::string& location) override { location_ = location; }
  const std::string& location() const { return location_; }

  void viewDidLoad() override;
  // The pinned place; none when the location names none.
  const std::optional<platform::GeoCoordinate>& pinCoordinate() const { return pin_; }
  // Null when there is no pin.
  const std::shared_ptr<ui::ImageView>& pinView() const { return pinView_; }

  // "22.54,113.95" as latitude 22.54 and longitude 113.95; none for anything else.
  static std::optional<platform::GeoCoordinate> coordinateOf(const std::string& location);

 private:
  std::string location_;
  std::optional<platform::GeoCoordinate> pin_;
  std::shared_ptr<ui::ImageView> pinView_;
};
