/*
 * Shows a location message on a lazily built map. The map joins the view on load and is told of
 * appearance changes; each time the screen appears, loadLocations pins the message's coordinate
 * and frames the map around it.
 */
#include "chatkit/XHDisplayLocationViewController.h"

#include <cstdio>

#include "chatkit/XHAnnotation.h"
#include "chatkit/XHDisplayDetailTitles.h"
#include "platform/location/CircularRegion.h"

const std::shared_ptr<platform::location::MapView>& XHDisplayLocationViewController::mapView() {
  if (!mapView_) mapView_ = std::make_shared<platform::location::MapView>(view()->frame());
  return mapView_;
}

void XHDisplayLocationViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setTitle(xhDisplayDetailTitle("Location"));
  view()->addSubview(mapView());
}

void XHDisplayLocationViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  mapView()->viewWillAppear();
}

void XHDisplayLocationViewController::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  loadLocations();
}

void XHDisplayLocationViewController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  mapView()->viewWillDisappear();
}

void XHDisplayLocationViewController::loadLocations() {
  // With no message or no coordinate, the map gets no pin and keeps its region.
  if (!message_ || !message_->location()) return;
  const platform::GeoCoordinate coordinate = *message_->location();
  char identifier[96];
  // The region's identifier is the coordinate with six decimals, e.g. "31.230000, 121.470000"; 96
  // bytes holds any valid latitude and longitude printed this way.
  std::snprintf(identifier, sizeof identifier, "%f, %f", coordinate.latitude, coordinate.longitude);
  platform::location::CircularRegion region{coordinate, kRegionRadius, identifier};
  auto annotation =
      std::make_shared<XHAnnotation>(region, xhDisplayDetailTitle("MessageLocation"), message_->geolocations());
  annotation->setCoordinate(region.center);
  annotation->setRadius(region.radius);
  // Each call adds one annotation; the map then animates to a 150-metre square centred on the
  // place.
  mapView()->addAnnotation(annotation);
  mapView()->setRegion(platform::location::coordinateRegionWithDistance(coordinate, kVisibleMetres, kVisibleMetres),
                       true);
}
