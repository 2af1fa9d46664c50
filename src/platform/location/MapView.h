// The map component's map view: a region of the earth in Web Mercator shown in a view, with pins, their
// callouts and the user's position marker. Headless, it draws a plain grid of meridians and parallels without
// streets, so a picture of it shows where its pins stand. A drag moves the map, a tap on a pin selects it (the
// map moving, as a phone's does, so that the pin's whole callout shows), a tap on the callout bubble reports to
// the delegate. Main thread only, like every view.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/DeviceProfile.h"
#include "platform/location/LocationService.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {
class Label;
class PanGestureRecognizer;
}  // namespace ui

namespace platform::location {

struct CoordinateSpan {
  double latitudeDelta = 0;
  double longitudeDelta = 0;
};

struct CoordinateRegion {
  GeoCoordinate center;
  CoordinateSpan span;
};

// What a pin stands for: a point with the callout's two lines. Kept by the map while it shows it.
class Annotation {
 public:
  virtual ~Annotation() = default;
  virtual GeoCoordinate coordinate() const = 0;
  virtual std::string title() const { return {}; }
  virtual std::string subtitle() const { return {}; }
};

enum class MapType { None = 0, Standard = 1, Satellite = 2 };

// Heading shows which way the device looks without moving the map; the follow modes keep the map centred on
// each new fix.
enum class UserTrackingMode { None = 0, Heading = 1, Follow = 2, FollowWithHeading = 3 };

enum class PinColor { Red = 0, Green = 1, Purple = 2 };

// How the user's position marker is drawn: its offset from the position in points, whether the accuracy
// circle shows, whether the marker turns with the heading, and its picture (empty: the map's own dot).
struct LocationViewDisplayParam {
  double locationViewOffsetX = 0;
  double locationViewOffsetY = 0;
  bool isAccuracyCircleShow = true;
  bool isRotateAngleValid = true;
  std::string locationViewImageName;
};

// The view of one pin, placed with its bottom centre on the pin's point (moved by `centerOffset`). Made by
// the map's delegate, or by the map itself when the delegate gives none; kept for reuse under its identifier
// once its pin leaves the map or the visible area.
class AnnotationView : public ui::View {
 public:
  AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier);

  const std::shared_ptr<Annotation>& annotation() const { return annotation_; }
  void setAnnotation(std::shared_ptr<Annotation> annotation) { annotation_ = std::move(annotation); }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  // The view takes the picture's size; null: the view's own drawing.
  const ui::ImagePtr& image() const { return image_; }
  void setImage(ui::ImagePtr image);
  ui::Point centerOffset() const { return centerOffset_; }
  void setCenterOffset(ui::Point offset) { centerOffset_ = offset; }
  // Moves the callout from its place above the view: the tip of its arrow from the view's top middle.
  ui::Point calloutOffset() const { return calloutOffset_; }
  void setCalloutOffset(ui::Point offset) { calloutOffset_ = offset; }
  bool canShowCallout() const { return canShowCallout_; }
  void setCanShowCallout(bool show) { canShowCallout_ = show; }
  // Shown at the right end of the callout; null for none.
  const std::shared_ptr<ui::View>& rightCalloutAccessoryView() const { return rightAccessory_; }
  void setRightCalloutAccessoryView(std::shared_ptr<ui::View> view) { rightAccessory_ = std::move(view); }
  bool isSelected() const { return selected_; }
  // Called when the map hands the view out again from its reuse queue.
  virtual void prepareForReuse();

  void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;
  std::string visibleImageName() const override { return image_ ? image_->name() : std::string(); }

 private:
  friend class MapView;
  std::shared_ptr<Annotation> annotation_;
  std::string reuseIdentifier_;
  ui::ImagePtr image_;
  ui::Point centerOffset_;
  ui::Point calloutOffset_;
  bool canShowCallout_ = false;
  std::shared_ptr<ui::View> rightAccessory_;
  bool selected_ = false;
  bool tapReady_ = false;
};

// The pin-shaped annotation view: without a picture it draws a pin of its colour.
class PinAnnotationView : public AnnotationView {
 public:
  static constexpr double kWidth = 24;
  static constexpr double kHeight = 30;

  PinAnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier);

  PinColor pinColor() const { return pinColor_; }
  void setPinColor(PinColor color) {
    pinColor_ = color;
    setNeedsDisplay();
  }
  // A pin that drops falls from above the map onto its point when it is first placed.
  bool animatesDrop() const { return animatesDrop_; }
  void setAnimatesDrop(bool drop) { animatesDrop_ = drop; }

  void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;

 private:
  PinColor pinColor_ = PinColor::Red;
  bool animatesDrop_ = false;
};

class MapView;

// The map's callbacks, on the main thread. Every method may be left out.
class MapViewDelegate {
 public:
  virtual ~MapViewDelegate() = default;
  // The view of a pin about to come into sight; null: the map's own red pin.
  virtual std::shared_ptr<AnnotationView> viewForAnnotation(MapView& /*map*/,
                                                            const std::shared_ptr<Annotation>& /*annotation*/) {
    return nullptr;
  }
  // Once after every run of changes to the visible region, from the main loop (never inside the call that
  // changed it); held while the map is off screen and given when it comes back.
  virtual void regionDidChangeAnimated(MapView& /*map*/, bool /*animated*/) {}
  virtual void didSelectAnnotationView(MapView& /*map*/, AnnotationView& /*view*/) {}
  virtual void didDeselectAnnotationView(MapView& /*map*/, AnnotationView& /*view*/) {}
  // The callout bubble of a selected pin was tapped.
  virtual void annotationViewForBubble(MapView& /*map*/, AnnotationView& /*view*/) {}
};

class MapView : public ui::View {
 public:
  // The zoom levels the component can show at all; the map's own limits lie within them.
  static constexpr double kLowestZoomLevel = 3;
  static constexpr double kHighestZoomLevel = 21;
  // Mercator cannot show the poles: latitudes beyond this are shown at this one.
  static constexpr double kMaxLatitude = 85.05112878;
  // The world is 256 points wide at zoom level 0 and doubles with each level.
  static constexpr double kTileSize = 256;
  // The arrow under the callout's middle, below its bubble; the tip is the middle of the callout's bottom edge.
  static constexpr double kCalloutArrowWidth = 16;
  static constexpr double kCalloutArrowHeight = 9;
  // A selected pin's callout and the pin stand at least this far inside the map's edges: the map moves when the
  // selection would leave them nearer, or cut.
  static constexpr double kCalloutEdgeMargin = 8;

  explicit MapView(ui::Rect frame = {});
  ~MapView() override;

  // Not retained.
  void setDelegate(const std::shared_ptr<MapViewDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<MapViewDelegate> delegate() const { return delegate_.lock(); }

  MapType mapType() const { return mapType_; }
  void setMapType(MapType type);

  // --- Where the map looks.
  double zoomLevel() const { return zoom_; }
  // Kept within the map's limits.
  void setZoomLevel(double level);
  double minZoomLevel() const { return minZoom_; }
  double maxZoomLevel() const { return maxZoom_; }
  // Each kept within the component's levels; a lower limit above the upper one moves the upper one up, and
  // the other way round. The zoom level follows into the new limits.
  void setMinZoomLevel(double level);
  void setMaxZoomLevel(double level);
  GeoCoordinate centerCoordinate() const { return center_; }
  // A point off the earth (not finite, or beyond the poles) is ignored.
  void setCenterCoordinate(GeoCoordinate center, bool animated = false);
  // What the view shows now: its centre and the span between its corners.
  CoordinateRegion region() const;
  // The region the view would show for `region`: the same centre at the deepest zoom (within the limits)
  // that shows the whole span. A region off the earth or without a span comes back as asked.
  CoordinateRegion regionThatFits(const CoordinateRegion& region) const;
  // Shows regionThatFits(region); a region off the earth or without a span is ignored.
  void setRegion(const CoordinateRegion& region, bool animated);

  // --- Points and coordinates, through the view's own size and the region it shows. A null view is the
  // window. (Named apart from the view's own point conversions, which they would otherwise hide.)
  GeoCoordinate convertPointToCoordinate(ui::Point point, const ui::View* fromView) const;
  ui::Point convertCoordinateToPoint(GeoCoordinate coordinate, const ui::View* toView) const;

  // --- Pins. The map keeps each pin once, in the order added.
  void addAnnotation(const std::shared_ptr<Annotation>& annotation);
  void addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations);
  void removeAnnotation(const std::shared_ptr<Annotation>& annotation);
  void removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations);
  const std::vector<std::shared_ptr<Annotation>>& annotations() const { return annotations_; }
  // The view showing the pin; null while the pin is out of sight or not on the map.
  std::shared_ptr<AnnotationView> viewForAnnotation(const Annotation& annotation) const;
  // A view that left the map, ready to show another pin; null when there is none under that identifier.
  std::shared_ptr<AnnotationView> dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier);
  void selectAnnotation(const std::shared_ptr<Annotation>& annotation, bool animated);
  void deselectAnnotation(const std::shared_ptr<Annotation>& annotation, bool animated);
  // Null when no pin is selected.
  std::shared_ptr<Annotation> selectedAnnotation() const { return selected_.lock(); }
  // The bubble over the selected pin, its arrow pointing at the pin; null when none shows.
  const std::shared_ptr<ui::View>& calloutView() const { return callout_; }

  // --- The user's position.
  bool showsUserLocation() const { return showsUserLocation_; }
  void setShowsUserLocation(bool shows);
  UserTrackingMode userTrackingMode() const { return trackingMode_; }
  // A follow mode centres the map on the last fix at once.
  void setUserTrackingMode(UserTrackingMode mode);
  // A new fix for the marker; in a follow mode the map moves to it.
  void updateLocationData(const UserLocation& location);
  const std::optional<UserLocation>& userLocation() const { return userLocation_; }
  void updateLocationViewWithParam(const LocationViewDisplayParam& param);
  const LocationViewDisplayParam& locationViewDisplayParam() const { return displayParam_; }
  // The marker; hidden when the position is not shown or not known.
  const std::shared_ptr<ui::View>& userLocationView() const { return userMarker_; }

  // --- The scale bar at the bottom left, in metres over its length.
  bool showMapScaleBar() const { return showScaleBar_; }
  void setShowMapScaleBar(bool show);

  // --- The owning screen's appearance: off screen the map holds its region reports.
  void viewWillAppear();
  void viewWillDisappear();
  bool isOnScreen() const { return onScreen_; }

  void layoutSubviews() override;
  void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;
  // The centre and zoom level, so that a description says where the map looks.
  std::string visibleText() const override;

 private:
  struct WorldPoint {
    double x = 0;
    double y = 0;
  };
  double worldSize() const;
  WorldPoint toWorld(GeoCoordinate coordinate) const;
  GeoCoordinate fromWorld(WorldPoint point) const;
  double fittingZoom(const CoordinateRegion& region) const;
  void refresh();
  void regionChanged(bool animated);
  void deliverRegionReport();
  void updateAnnotationViews();
  void placeAnnotationView(AnnotationView& view);
  void enqueueForReuse(const std::shared_ptr<AnnotationView>& view);
  void showCallout(AnnotationView& view);
  void hideCallout();
  void placeCallout();
  // Moves the map as little as shows the whole callout of the selected pin's view, and the pin.
  void bringCalloutIntoView(AnnotationView& view, bool animated);
  void placeUserMarker();
  void updateScaleBar();
  void panned(ui::PanGestureRecognizer& pan);
  void annotationViewTapped(AnnotationView& view);
  void calloutTapped();

  std::weak_ptr<MapViewDelegate> delegate_;
  MapType mapType_ = MapType::Standard;
  GeoCoordinate center_;
  double zoom_ = 12;
  double minZoom_ = kLowestZoomLevel;
  double maxZoom_ = kHighestZoomLevel;
  std::vector<std::shared_ptr<Annotation>> annotations_;
  std::map<const Annotation*, std::shared_ptr<AnnotationView>> annotationViews_;
  std::map<std::string, std::deque<std::shared_ptr<AnnotationView>>> reuseQueues_;
  std::weak_ptr<Annotation> selected_;
  std::shared_ptr<ui::View> callout_;
  bool showsUserLocation_ = false;
  UserTrackingMode trackingMode_ = UserTrackingMode::None;
  std::optional<UserLocation> userLocation_;
  LocationViewDisplayParam displayParam_;
  std::shared_ptr<ui::View> userMarker_;
  bool showScaleBar_ = true;
  std::shared_ptr<ui::Label> scaleBar_;
  bool onScreen_ = true;
  bool reportPending_ = false;
  bool reportAnimated_ = false;
  bool reportHeld_ = false;
  WorldPoint panStart_;
  bool updatingViews_ = false;
  bool viewsOutdated_ = false;
};

}  // namespace platform::location
