/*
 * Builds a map screen that shows one shop. viewDidLoad makes the map and buttons, frames the
 * region around the last device fix and then recentres on the shop's pin. The map and location
 * delegates are attached on each appearance and detached on each disappearance. Each location fix
 * stops the service; a locate tap restarts it and makes every later fix recentre the map.
 */
#include "merchants/SingleShopMapController.h"

#include <cmath>

#include "core/session/BaiduLocationManager.h"
#include "platform/ui/Image.h"

namespace location = platform::location;

namespace {

// One reuse pool for the shop pin's views.
constexpr const char* kShopReuseIdentifier = "annotationViewID";
// The same image is used for the pin in its plain, selected and deselected states.
constexpr const char* kShopPinImage = "locate_pin_nomimage";

// A square of 0.02 degrees of latitude and longitude around the centre.
location::CoordinateRegion aroundFix(platform::GeoCoordinate centre) {
  const float span = 0.02f;
  return {centre, {span, span}};
}

}  // namespace

// The bounds are inclusive: latitude up to 90 and longitude up to 180 in absolute value are
// accepted, and anything outside gives no coordinate.
std::optional<platform::GeoCoordinate> SingleShopMapController::coordinateOf(const std::string& location) {
  const auto numbers = AnnotationModel::twoNumbers(location);
  if (!numbers || std::fabs(numbers->first) > 90 || std::fabs(numbers->second) > 180) return std::nullopt;
  return platform::GeoCoordinate{numbers->first, numbers->second};
}

// None until showAnimations has made a pin.
std::optional<platform::GeoCoordinate> SingleShopMapController::pinCoordinate() const {
  if (!pin_) return std::nullopt;
  return pin_->coordinate();
}

// The map returns a view only for an annotation it currently shows.
std::shared_ptr<location::AnnotationView> SingleShopMapController::pinView() const {
  return pin_ && mapView_ ? mapView_->viewForAnnotation(*pin_) : nullptr;
}

// The order matters: the map must exist before the buttons and regions, and showAnimations runs
// last so the shop's centre wins over the fix region.
void SingleShopMapController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setEdgesForExtendedLayout(ui::RectEdge::None);
  // The location service's delegate is set each time the screen is about to show.
  makeMapView();
  addSetZoomLevelBtn();
  passLocationValue();
  showAnimations();
}

// mapView_ is null when the view has not loaded, so there is nothing to attach.
void SingleShopMapController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (!mapView_) return;
  mapView_->viewWillAppear();
  mapView_->setDelegate(self<SingleShopMapController>());
  locService_->setDelegate(this);
}

// Detaching here means a hidden screen receives no map or location callbacks.
void SingleShopMapController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  if (!mapView_) return;
  mapView_->viewWillDisappear();
  mapView_->setDelegate(nullptr);
  locService_->setDelegate(nullptr);
}

void SingleShopMapController::passLocationValue() {
  const auto& fix = BaiduLocationManager::instance().clloction();
  // Without any fix the first region is centred on 0,0.
  const platform::GeoCoordinate centre = fix ? fix->coordinate : platform::GeoCoordinate{0, 0};
  // regionThatFits adapts the square span to the map's shape before it is set.
  mapView_->setRegion(mapView_->regionThatFits(aroundFix(centre)), true);
  // Starts the location service once at load, without recentring, because showCurrentLocation_ is
  // still false.
  startLocation();
}

// An unreadable location returns here: no pin, and the map stays on the fix region.
void SingleShopMapController::showAnimations() {
  const auto place = coordinateOf(location_);
  if (!place) return;
  mapView_->setCenterCoordinate(*place);
  pin_ = std::make_shared<AnnotationModel>();
  pin_->setCoordinate(*place);
  pin_->setImage(ui::Image::named(kShopPinImage));
  mapView_->addAnnotation(pin_);
}

// Shows the accuracy circle and the named image for the user's position, with rotation turned off.
void SingleShopMapController::setUserImage() {
  location::LocationViewDisplayParam param;
  param.isAccuracyCircleShow = true;
  param.isRotateAngleValid = false;
  param.locationViewImageName = "userLocation_img_name.png";
  mapView_->updateLocationViewWithParam(param);
}

// The flag is never cleared, so after one tap every later fix recentres the map.
void SingleShopMapController::beginLocation() {
  startLocation();
  showCurrentLocation_ = true;
}

// Shows the user's position with no tracking mode and no scale bar.
void SingleShopMapController::startLocation() {
  locService_->startUserLocationService();
  mapView_->setShowsUserLocation(false);
  mapView_->setShowMapScaleBar(false);
  mapView_->setUserTrackingMode(location::UserTrackingMode::None);
  mapView_->setShowsUserLocation(true);
}

std::shared_ptr<location::AnnotationView> SingleShopMapController::viewForAnnotation(
    location::MapView& map, const std::shared_ptr<location::Annotation>& annotation) {
  // Only this screen's own pin model gets a view; any other annotation gets null.
  auto pin = std::dynamic_pointer_cast<AnnotationModel>(annotation);
  if (!pin) return nullptr;
  // A new view is made only when the pool is empty; it is purple, drops in, and shows a callout 8
  // points lower.
  auto view = map.dequeueReusableAnnotationViewWithIdentifier(kShopReuseIdentifier);
  if (!view) {
    auto made = std::make_shared<location::PinAnnotationView>(annotation, kShopReuseIdentifier);
    made->setPinColor(location::PinColor::Purple);
    made->setAnimatesDrop(true);
    made->setCalloutOffset({0, 8});
    made->setCanShowCallout(true);
    view = made;
  }
  // A reused view is pointed at this annotation and given its image, so nothing of its earlier use
  // remains.
  view->setAnnotation(annotation);
  view->setImage(pin->image());
  view->setAccessibilityIdentifier("map.pin");
  return view;
}

// Selection and deselection both set the same image, so the pin keeps one look.
void SingleShopMapController::didSelectAnnotationView(location::MapView&, location::AnnotationView& view) {
  view.setImage(ui::Image::named(kShopPinImage));
}

void SingleShopMapController::didDeselectAnnotationView(location::MapView&, location::AnnotationView& view) {
  view.setImage(ui::Image::named(kShopPinImage));
}

// Stopping here means each start yields one fix; the locate button starts the service again.
void SingleShopMapController::didUpdateUserLocation(const location::UserLocation& location) {
  locService_->stopUserLocationService();
  mapView_->updateLocationData(location);
  if (showCurrentLocation_) mapView_->setRegion(mapView_->regionThatFits(aroundFix(location.coordinate)), true);
}
