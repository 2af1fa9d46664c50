#include "merchants/SingleShopMapController.h"

#include <cmath>

#include "core/session/BaiduLocationManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace location = platform::location;

namespace {

constexpr const char* kShopReuseIdentifier = "annotationViewID";
constexpr const char* kShopPinImage = "locate_pin_nomimage";
constexpr double kMapBarsHeight = 64;

location::CoordinateRegion aroundFix(platform::GeoCoordinate centre) {
  const float span = 0.02f;
  return {centre, {span, span}};
}

}  // namespace

SingleShopMapController::~SingleShopMapController() {
  if (mapView_) mapView_->setDelegate(nullptr);
  if (locService_) {
    locService_->setDelegate(nullptr);
    locService_->stopUserLocationService();
  }
}

std::shared_ptr<SingleShopMapController> SingleShopMapController::self() {
  return std::static_pointer_cast<SingleShopMapController>(shared_from_this());
}

std::optional<platform::GeoCoordinate> SingleShopMapController::coordinateOf(const std::string& location) {
  const auto numbers = AnnotationModel::twoNumbers(location);
  if (!numbers || std::fabs(numbers->first) > 90 || std::fabs(numbers->second) > 180) return std::nullopt;
  return platform::GeoCoordinate{numbers->first, numbers->second};
}

std::optional<platform::GeoCoordinate> SingleShopMapController::pinCoordinate() const {
  if (!pin_) return std::nullopt;
  return pin_->coordinate();
}

std::shared_ptr<location::AnnotationView> SingleShopMapController::pinView() const {
  return pin_ && mapView_ ? mapView_->viewForAnnotation(*pin_) : nullptr;
}

void SingleShopMapController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setEdgesForExtendedLayout(ui::RectEdge::None);
  const ui::Rect screen = ui::Screen::mainBounds();
  mapView_ = std::make_shared<location::MapView>(ui::Rect(0, 0, screen.width(), screen.height() - kMapBarsHeight));
  mapView_->setDelegate(self());
  mapView_->setMapType(location::MapType::Standard);
  mapView_->setMinZoomLevel(5);
  mapView_->setMaxZoomLevel(18);
  mapView_->setShowsUserLocation(true);
  view()->addSubview(mapView_);
  // Its delegate is set each time the screen is about to show.
  locService_ = std::make_unique<location::LocationService>();
  addSetZoomLevelBtn();
  passLocationValue();
  showAnimations();
}

void SingleShopMapController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (!mapView_) return;
  mapView_->viewWillAppear();
  mapView_->setDelegate(self());
  locService_->setDelegate(this);
}

void SingleShopMapController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  if (!mapView_) return;
  mapView_->viewWillDisappear();
  mapView_->setDelegate(nullptr);
  locService_->setDelegate(nullptr);
}

void SingleShopMapController::addSetZoomLevelBtn() {
  const ui::Rect screen = ui::Screen::mainBounds();
  const double w = screen.width(), h = screen.height();
  auto button = [this](ui::Rect frame, const char* image, const char* id, void (SingleShopMapController::*action)()) {
    auto b = std::make_shared<ui::Button>(frame, ui::ButtonType::Custom);
    b->setImage(ui::Image::named(image), ui::ControlState::Normal);
    b->setAccessibilityIdentifier(id);
    b->addTarget(self(), action, ui::ControlEvents::TouchUpInside);
    view()->addSubview(b);
  };
  button(ui::Rect(20, h - 100, 30, 30), "location_btn_image.png", "map.locate",
         &SingleShopMapController::beginLocation);
  button(ui::Rect(w - 50, h - 140, 30, 30), "map_enlargeBtn_image", "map.zoomIn", &SingleShopMapController::enlargeMap);
  button(ui::Rect(w - 50, h - 100, 30, 30), "map_reduceBtn_image", "map.zoomOut", &SingleShopMapController::reduceMap);
}

void SingleShopMapController::passLocationValue() {
  const auto& fix = BaiduLocationManager::instance().clloction();
  const platform::GeoCoordinate centre = fix ? fix->coordinate : platform::GeoCoordinate{0, 0};
  mapView_->setRegion(mapView_->regionThatFits(aroundFix(centre)), true);
  startLocation();
}

void SingleShopMapController::showAnimations() {
  const auto place = coordinateOf(location_);
  if (!place) return;
  mapView_->setCenterCoordinate(*place);
  pin_ = std::make_shared<AnnotationModel>();
  pin_->setCoordinate(*place);
  pin_->setImage(ui::Image::named(kShopPinImage));
  mapView_->addAnnotation(pin_);
}

void SingleShopMapController::setUserImage() {
  location::LocationViewDisplayParam param;
  param.isAccuracyCircleShow = true;
  param.isRotateAngleValid = false;
  param.locationViewImageName = "userLocation_img_name.png";
  mapView_->updateLocationViewWithParam(param);
}

void SingleShopMapController::enlargeMap() { mapView_->setZoomLevel(mapView_->zoomLevel() + 1); }

void SingleShopMapController::reduceMap() { mapView_->setZoomLevel(mapView_->zoomLevel() - 1); }

void SingleShopMapController::beginLocation() {
  startLocation();
  showCurrentLocation_ = true;
}

void SingleShopMapController::startLocation() {
  locService_->startUserLocationService();
  mapView_->setShowsUserLocation(false);
  mapView_->setShowMapScaleBar(false);
  mapView_->setUserTrackingMode(location::UserTrackingMode::None);
  mapView_->setShowsUserLocation(true);
}

void SingleShopMapController::stopLocation() { locService_->stopUserLocationService(); }

std::shared_ptr<location::AnnotationView> SingleShopMapController::viewForAnnotation(
    location::MapView& map, const std::shared_ptr<location::Annotation>& annotation) {
  auto pin = std::dynamic_pointer_cast<AnnotationModel>(annotation);
  if (!pin) return nullptr;
  auto view = map.dequeueReusableAnnotationViewWithIdentifier(kShopReuseIdentifier);
  if (!view) {
    auto made = std::make_shared<location::PinAnnotationView>(annotation, kShopReuseIdentifier);
    made->setPinColor(location::PinColor::Purple);
    made->setAnimatesDrop(true);
    made->setCalloutOffset({0, 8});
    made->setCanShowCallout(true);
    view = made;
  }
  view->setAnnotation(annotation);
  view->setImage(pin->image());
  view->setAccessibilityIdentifier("map.pin");
  return view;
}

void SingleShopMapController::didSelectAnnotationView(location::MapView&, location::AnnotationView& view) {
  view.setImage(ui::Image::named(kShopPinImage));
}

void SingleShopMapController::didDeselectAnnotationView(location::MapView&, location::AnnotationView& view) {
  view.setImage(ui::Image::named(kShopPinImage));
}

void SingleShopMapController::didUpdateUserLocation(const location::UserLocation& location) {
  locService_->stopUserLocationService();
  mapView_->updateLocationData(location);
  if (showCurrentLocation_) mapView_->setRegion(mapView_->regionThatFits(aroundFix(location.coordinate)), true);
}
