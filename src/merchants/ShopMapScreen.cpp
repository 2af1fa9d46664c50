/*
 * Holds the map view and location service that the map screens share. makeMapView must run first,
 * because the buttons, zoom actions and stopLocation all use the map or the service it creates.
 * The destructor clears both delegates and stops the service, so neither calls back into a
 * destroyed screen.
 */
#include "merchants/ShopMapScreen.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace location = platform::location;

// Either member may still be null when the view never loaded, hence the checks.
ShopMapScreen::~ShopMapScreen() {
  if (mapView_) mapView_->setDelegate(nullptr);
  if (locService_) {
    locService_->setDelegate(nullptr);
    locService_->stopUserLocationService();
  }
}

void ShopMapScreen::makeMapView() {
  // The map fills what the bars leave of the screen, so its corners are the corners of the visible area.
  const ui::Rect screen = ui::Screen::mainBounds();
  // On a 667-point-tall screen the map is 667 - 64 = 603 tall.
  mapView_ = std::make_shared<location::MapView>(ui::Rect(0, 0, screen.width(), screen.height() - kBarsHeight));
  // self() relies on shared_from_this, so the screen must be owned by a shared_ptr before this
  // runs.
  mapView_->setDelegate(self<ShopMapScreen>());
  mapView_->setMapType(location::MapType::Standard);
  mapView_->setMinZoomLevel(5);
  mapView_->setMaxZoomLevel(18);
  mapView_->setShowsUserLocation(true);
  view()->addSubview(mapView_);
  // No delegate is set on the service here; each subclass attaches its own.
  locService_ = std::make_unique<location::LocationService>();
}

void ShopMapScreen::addSetZoomLevelBtn() {
  const ui::Rect screen = ui::Screen::mainBounds();
  const double w = screen.width(), h = screen.height();
  auto me = self<ShopMapScreen>();
  // The lambda captures by reference and is only called within this function, so the captured
  // locals outlive it.
  auto button = [&](ui::Rect frame, const char* image, const char* id, void (ShopMapScreen::*action)()) {
    auto b = std::make_shared<ui::Button>(frame, ui::ButtonType::Custom);
    b->setImage(ui::Image::named(image), ui::ControlState::Normal);
    b->setAccessibilityIdentifier(id);
    b->addTarget(me, action, ui::ControlEvents::TouchUpInside);
    view()->addSubview(b);
  };
  // Locate sits bottom-left, with zoom in 40 points above zoom out on the right; on a 375-wide
  // screen both zoom buttons sit at x = 325.
  button(ui::Rect(20, h - 100, 30, 30), "location_btn_image.png", "map.locate", &ShopMapScreen::beginLocation);
  button(ui::Rect(w - 50, h - 140, 30, 30), "map_enlargeBtn_image", "map.zoomIn", &ShopMapScreen::enlargeMap);
  button(ui::Rect(w - 50, h - 100, 30, 30), "map_reduceBtn_image", "map.zoomOut", &ShopMapScreen::reduceMap);
}

// One zoom level per tap, from the map's current level.
void ShopMapScreen::enlargeMap() { mapView_->setZoomLevel(mapView_->zoomLevel() + 1); }

void ShopMapScreen::reduceMap() { mapView_->setZoomLevel(mapView_->zoomLevel() - 1); }

// Needs makeMapView to have run; until then locService_ is null.
void ShopMapScreen::stopLocation() { locService_->stopUserLocationService(); }
