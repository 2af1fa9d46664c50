#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/network/NearbyMerchantsModel.h"
#include "core/storage/PushInfoModel.h"
#include "merchants/AnnotationModel.h"
#include "merchants/ShopMapScreen.h"
#include "platform/json/Json.h"

// The shops around a point on a map. It opens on the device's last fix and asks for the shops within the last
// distance option's target ("10000" without one), one pin for each of the first 10; once the point of the last
// query leaves the visible area it asks again around the middle of the screen. A pin's callout opens the shop's
// page in the store-list screen. In mode 2 the pins are pushed notices, 15 at most, and nothing is asked.
// Made with std::make_shared; the opener sets the distance options and the title before the push. Main thread.
class AllShopsMapViewController : public ShopMapScreen {
 public:
  static constexpr size_t kMaxShopPins = 10;
  static constexpr size_t kMaxNoticePins = 15;
  // Metres, when no distance option says otherwise.
  static constexpr const char* kDefaultRange = "10000";

  // The distance filter options: objects whose "target" is the range in metres.
  const platform::Json& locationPoints() const { return locationPoints_; }
  void setLocationPoints(platform::Json options) { locationPoints_ = std::move(options); }
  // The notices of mode 2.
  const std::vector<PushInfoModel>& noticePoints() const { return notices_; }
  void setNoticePoints(std::vector<PushInfoModel> notices) { notices_ = std::move(notices); }
  // 0 shops, 2 pushed notices.
  int type() const { return type_; }
  void setType(int type) { type_ = type; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void passLocationValue();
  void setUserImage();
  void beginLocation() override;
  void startLocation();
  // Asks for the shops around the device's last fix (true) or the middle of the screen (false).
  void getMapCenterDataWith(bool aroundDevice);
  // Puts up the pins of the mode's list in place of the pins shown.
  void showAnimations();
  void removeCustomAnnotation();

  const std::vector<std::shared_ptr<AnnotationModel>>& annotations() const { return annotations_; }
  // The shops of the last successful reply.
  const std::vector<NearbyMerchantsModel>& centerDataArray() const { return centerDataArray_; }
  // The point of the last query.
  platform::GeoCoordinate centrePoint() const { return centrePoint_; }
  bool isFirst() const { return isFirst_; }
  // The range a query sends: the last distance option's target, or kDefaultRange.
  std::string queryRange() const;

  // The map's delegate.
  std::shared_ptr<platform::location::AnnotationView> viewForAnnotation(
      platform::location::MapView& map, const std::shared_ptr<platform::location::Annotation>& annotation) override;
  void regionDidChangeAnimated(platform::location::MapView& map, bool animated) override;
  void didSelectAnnotationView(platform::location::MapView& map, platform::location::AnnotationView& view) override;
  void didDeselectAnnotationView(platform::location::MapView& map, platform::location::AnnotationView& view) override;
  void annotationViewForBubble(platform::location::MapView& map, platform::location::AnnotationView& view) override;
  // The location service's delegate: fixes feed the position marker only.
  void didUpdateUserLocation(const platform::location::UserLocation& location) override;

 private:
  std::vector<std::shared_ptr<AnnotationModel>> annotations_;
  std::vector<NearbyMerchantsModel> centerDataArray_;
  bool isFirst_ = false;
  platform::GeoCoordinate centrePoint_;
  int type_ = 0;
  platform::Json locationPoints_ = platform::Json::array();
  std::vector<PushInfoModel> notices_;
  // Each query's number: a reply to a query that a later one replaced is dropped, so a slow answer about a
  // place the map has left cannot put its pins back.
  uint64_t queryGeneration_ = 0;
};
