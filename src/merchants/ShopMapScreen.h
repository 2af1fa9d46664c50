// What the all-shops map and the one-shop map share: the map view over what the navigation and status bars
// leave of the screen, the device-location service, the zoom and locate buttons (`#map.zoomIn`, `#map.zoomOut`,
// `#map.locate`), and a tear-down after which neither the map nor the service calls back into a screen that
// has gone. Main thread.
#pragma once

#include <memory>

#include "platform/location/LocationService.h"
#include "platform/location/MapView.h"
#include "views/BaseViewController.h"

class ShopMapScreen : public BaseViewController,
                      public platform::location::MapViewDelegate,
                      public platform::location::LocationServiceDelegate {
 public:
  // The navigation and status bars over the screen.
  static constexpr double kBarsHeight = 64;

  ~ShopMapScreen() override;

  // The three buttons over the map's lower corners.
  void addSetZoomLevelBtn();
  void enlargeMap();
  void reduceMap();
  // The locate button's action.
  virtual void beginLocation() = 0;
  void stopLocation();

  // Null before the view loads.
  const std::shared_ptr<platform::location::MapView>& mapView() const { return mapView_; }
  const platform::location::LocationService* locService() const { return locService_.get(); }

 protected:
  // Makes the map, standard, zoom levels 5 to 18, with the user's position and this screen as its delegate,
  // under the screen's other views; and the location service, whose delegate each screen sets itself.
  void makeMapView();
  // The screen itself, for screens made with std::make_shared.
  template <class Screen>
  std::shared_ptr<Screen> self() {
    return std::static_pointer_cast<Screen>(shared_from_this());
  }

  std::shared_ptr<platform::location::MapView> mapView_;
  std::unique_ptr<platform::location::LocationService> locService_;
};
