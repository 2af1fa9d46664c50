/*
 * Shows nearby shops, or notices when type_ is 2, as pins on a map. viewDidLoad builds the map and
 * starts location, which centres on the last fix and then either draws the held notices or asks
 * the server for merchants around the fix. After the first region change, a pan that moves the
 * last query point out of view asks again around the map's centre, and a generation counter lets
 * only the newest reply redraw. showAnimations turns records into pins tagged with their source
 * index. viewForAnnotation reuses pin views, and tapping a callout pushes a detail page for the
 * record at that index.
 */
#include "merchants/AllShopsMapViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/network/InterfaceManager.h"
#include "core/session/BaiduLocationManager.h"
#include "merchants/StroesListController.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace location = platform::location;

namespace {

constexpr const char* kReuseIdentifier = "annotationViewID";
constexpr const char* kPinImage = "locate_pin_nomimage";
constexpr const char* kSelectedPinImage = "locate_pin_selImage";

platform::GeoCoordinate lastFix() {
  const auto& fix = BaiduLocationManager::instance().clloction();
  // Without a fix the point is 0,0, and centring and queries then use it.
  return fix ? fix->coordinate : platform::GeoCoordinate{0, 0};
}

// A string target is returned as is, and a number as its JSON text, e.g. 5 gives "5"; anything
// else, or a non-object, gives empty.
std::string optionTarget(const platform::Json& option) {
  if (!option.is_object()) return "";
  auto it = option.find("target");
  if (it == option.end()) return "";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  return "";
}

}  // namespace

void AllShopsMapViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setEdgesForExtendedLayout(ui::RectEdge::None);
  view()->setBackgroundColor(ui::Color::whiteColor());
  // Cleared before any query, so no earlier shop list is drawn.
  centerDataArray_.clear();
  // The steps after this one all work on mapView_ without a null check.
  makeMapView();
  locService_->setDelegate(this);
  setUserImage();
  addSetZoomLevelBtn();
  passLocationValue();
}

void AllShopsMapViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (mapView_) mapView_->viewWillAppear();
}

void AllShopsMapViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  if (mapView_) mapView_->viewWillDisappear();
}

void AllShopsMapViewController::setUserImage() {
  location::LocationViewDisplayParam param;
  param.locationViewOffsetX = 0;
  param.locationViewOffsetY = 0;
  param.isAccuracyCircleShow = true;
  param.isRotateAngleValid = false;
  mapView_->updateLocationViewWithParam(param);
}

void AllShopsMapViewController::passLocationValue() {
  const float span = 0.02f;
  const location::CoordinateRegion around{lastFix(), {span, span}};
  // A 0.02-degree span around the last fix, adjusted by regionThatFits to the map's shape.
  mapView_->setRegion(mapView_->regionThatFits(around), true);
  startLocation();
}

void AllShopsMapViewController::beginLocation() {
  // The query goes around the device's place first, so that bringing the map back there asks nothing more.
  startLocation();
  // The tracking mode this screen sets does not follow the user: after a pan the pins of the place would land
  // out of sight. The button brings the map back to the place, where they and the user's marker show.
  mapView_->setCenterCoordinate(lastFix(), true);
}

void AllShopsMapViewController::startLocation() {
  locService_->startUserLocationService();
  mapView_->setShowMapScaleBar(false);
  mapView_->setUserTrackingMode(location::UserTrackingMode::Heading);
  mapView_->setShowsUserLocation(true);
  // Notices are drawn from the list already held and send no query; any other type queries
  // merchants around the device.
  if (type_ == 2) {
    showAnimations();
  } else {
    getMapCenterDataWith(true);
  }
}

std::string AllShopsMapViewController::queryRange() const {
  // Falls back to kDefaultRange when the list is missing or empty, or when its last entry gives no
  // target.
  if (!locationPoints_.is_array() || locationPoints_.empty()) return kDefaultRange;
  const std::string target = optionTarget(locationPoints_.back());
  return target.empty() ? kDefaultRange : target;
}

void AllShopsMapViewController::getMapCenterDataWith(bool aroundDevice) {
  // Kept as centrePoint_, the point regionDidChangeAnimated tests against the visible area.
  centrePoint_ = aroundDevice ? lastFix() : mapView_->convertPointToCoordinate(view()->bounds().center(), view().get());
  char geo[64];
  // "longitude,latitude" with six decimals, e.g. 10.5 and 20.25 give "10.500000,20.250000".
  std::snprintf(geo, sizeof geo, "%f,%f", centrePoint_.longitude, centrePoint_.latitude);
  // Each query takes a new generation. An older reply that arrives late fails the check below and
  // cannot replace newer pins.
  const uint64_t generation = ++queryGeneration_;
  std::weak_ptr<AllShopsMapViewController> weak = self<AllShopsMapViewController>();
  InterfaceManager::getNearbyMerchantsMessage(
      {{"geo", geo}, {"range", queryRange()}},
      [weak, generation](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
        auto screen = weak.lock();
        // A failed reply changes nothing; the old pins stay.
        if (!screen || !success || generation != screen->queryGeneration_) return;
        auto list = reply.as<NearbyMerchantsListModel>();
        // A reply that does not read as the list model also leaves the old pins.
        if (!list) return;
        screen->centerDataArray_ = list->data;
        screen->showAnimations();
      });
}

void AllShopsMapViewController::showAnimations() {
  // Old pins come off even when the new list is empty, which leaves the map bare.
  mapView_->removeAnnotations({annotations_.begin(), annotations_.end()});
  const bool shops = type_ != 2;
  const size_t count = shops ? centerDataArray_.size() : notices_.size();
  if (count == 0) return;
  annotations_.clear();
  // Capped at kMaxShopPins or kMaxNoticePins records; a skipped record still uses up its index.
  for (size_t i = 0; i < std::min(count, shops ? kMaxShopPins : kMaxNoticePins); ++i) {
    auto pin = std::make_shared<AnnotationModel>();
    if (shops) {
      const NearbyMerchantsModel& shop = centerDataArray_[i];
      // A shop's position puts its longitude first.
      const auto numbers = AnnotationModel::twoNumbers(shop.geo.value_or(""));
      // A shop geo of "120.1,30.2" gives latitude 30.2 and longitude 120.1. A pair twoNumbers
      // cannot read, or one past ±90 latitude or ±180 longitude, gives no pin.
      if (!numbers || std::fabs(numbers->second) > 90 || std::fabs(numbers->first) > 180) continue;
      pin->setCoordinate({numbers->second, numbers->first});
      pin->setTitle(shop.sname.value_or(""));
      pin->setSubtitle(shop.businessCircle.value_or(""));
    } else {
      const PushInfoModel& notice = notices_[i];
      // A notice's position puts its latitude first.
      const auto numbers = AnnotationModel::twoNumbers(notice.geo.value_or(""));
      if (!numbers || std::fabs(numbers->first) > 90 || std::fabs(numbers->second) > 180) continue;
      pin->setCoordinate({numbers->first, numbers->second});
      pin->setTitle(notice.MessageTitle.value_or(""));
      pin->setSubtitle(notice.alert.value_or(""));
      pin->setBtype(notice.btype.value_or(""));
    }
    pin->setImage(ui::Image::named(kPinImage));
    // The tag is the record's index in its source list, not its place in annotations_, since
    // skipped records leave gaps; annotationViewForBubble relies on this.
    pin->setTag(static_cast<int64_t>(i));
    annotations_.push_back(pin);
  }
  mapView_->addAnnotations({annotations_.begin(), annotations_.end()});
}

void AllShopsMapViewController::removeCustomAnnotation() {
  if (!mapView_) return;
  std::vector<std::shared_ptr<location::Annotation>> pins;
  for (const auto& a : mapView_->annotations()) {
    if (std::dynamic_pointer_cast<AnnotationModel>(a)) pins.push_back(a);
  }
  mapView_->removeAnnotations(pins);
}

std::shared_ptr<location::AnnotationView> AllShopsMapViewController::viewForAnnotation(
    location::MapView& map, const std::shared_ptr<location::Annotation>& annotation) {
  auto pin = std::dynamic_pointer_cast<AnnotationModel>(annotation);
  // Only this screen's pins get a view here; any other annotation gets nullptr.
  if (!pin) return nullptr;
  auto view = map.dequeueReusableAnnotationViewWithIdentifier(kReuseIdentifier);
  // The fixed setup runs once per new view. The per-pin fields below are set again on every reuse.
  if (!view) {
    auto made = std::make_shared<location::PinAnnotationView>(annotation, kReuseIdentifier);
    made->setPinColor(location::PinColor::Purple);
    made->setAnimatesDrop(true);
    made->setCalloutOffset({0, 8});
    made->setCanShowCallout(true);
    if (type_ == 2) made->setRightCalloutAccessoryView(std::make_shared<ui::ImageView>(ui::Rect(0, 0, 24, 24)));
    view = made;
  }
  view->setAnnotation(annotation);
  // The view's tag carries the record's index to annotationViewForBubble.
  view->setTag(static_cast<long>(pin->tag()));
  view->setImage(pin->image());
  view->setAccessibilityIdentifier("map.pin." + std::to_string(pin->tag()));
  return view;
}

void AllShopsMapViewController::regionDidChangeAnimated(location::MapView& map, bool) {
  // The first region change after load only sets isFirst_ and asks nothing.
  if (!isFirst_) {
    isFirst_ = true;
    return;
  }
  // The notice map never queries again.
  if (type_ == 2) return;
  // The visible area runs from the top-left corner to the bottom-right one above the bars' height.
  const ui::Rect screen = ui::Screen::mainBounds();
  const platform::GeoCoordinate a = map.convertPointToCoordinate({0, 0}, view().get());
  const platform::GeoCoordinate b =
      map.convertPointToCoordinate({screen.width(), screen.height() - kBarsHeight}, view().get());
  // min and max of both corners make the test hold whichever corner has the larger value.
  const bool inside = centrePoint_.longitude >= std::min(a.longitude, b.longitude) &&
                      centrePoint_.longitude <= std::max(a.longitude, b.longitude) &&
                      centrePoint_.latitude >= std::min(a.latitude, b.latitude) &&
                      centrePoint_.latitude <= std::max(a.latitude, b.latitude);
  // Pans that keep the last query point in view ask nothing.
  if (!inside) getMapCenterDataWith(false);
}

void AllShopsMapViewController::didSelectAnnotationView(location::MapView&, location::AnnotationView& view) {
  // Only this screen's pins swap images on selection.
  if (std::dynamic_pointer_cast<AnnotationModel>(view.annotation())) view.setImage(ui::Image::named(kSelectedPinImage));
}

void AllShopsMapViewController::didDeselectAnnotationView(location::MapView&, location::AnnotationView& view) {
  if (std::dynamic_pointer_cast<AnnotationModel>(view.annotation())) view.setImage(ui::Image::named(kPinImage));
}

void AllShopsMapViewController::annotationViewForBubble(location::MapView&, location::AnnotationView& view) {
  // The tag is checked against the current list, which a newer reply may have replaced; a tag out
  // of range pushes nothing.
  const long tag = view.tag();
  auto page = std::make_shared<StroesListController>();
  if (type_ == 2) {
    if (tag < 0 || static_cast<size_t>(tag) >= notices_.size()) return;
    page->loadDisCountDetail(notices_[static_cast<size_t>(tag)]);
  } else {
    if (tag < 0 || static_cast<size_t>(tag) >= centerDataArray_.size()) return;
    page->loadMerchantDetail(centerDataArray_[static_cast<size_t>(tag)]);
  }
  if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}

void AllShopsMapViewController::didUpdateUserLocation(const location::UserLocation& location) {
  // Forwards each fix so the map's user marker follows the device.
  if (mapView_) mapView_->updateLocationData(location);
}
