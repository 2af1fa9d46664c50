/*
 * Shows a Mercator world kTileSize·2^zoom points wide, centred on center_, and converts between
 * coordinates and view points with toWorld and fromWorld. Pin views are made on demand for
 * annotations within sight: they are asked of the delegate, or taken from reuse queues, and
 * returned to those queues when they leave sight. Selecting a pin shows a CalloutBubble above its
 * view and pans the map until both show. Every change of centre or zoom goes through
 * regionChanged. It refreshes pins, callout, user marker and scale bar at once, and posts one
 * regionDidChangeAnimated report on the main queue, which is held while the map is off screen.
 */
#include "platform/location/MapView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/location/GeoDistance.h"
#include "platform/runtime/Dispatch.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace platform::location {

namespace {

constexpr double kPi = std::numbers::pi;
// Pins this far outside the view already have their views, so a short drag does not make them anew.
constexpr double kSightMargin = 60;
// A run of views the delegate keeps adding pins from is cut off here instead of going on for ever.
constexpr int kMaxViewPasses = 4;
// Each reuse queue keeps this many views; more would only hold memory for pins that never come back.
constexpr size_t kMaxQueuedViews = 32;
// Grid lines at most this many per direction, whatever the zoom.
constexpr int kMaxGridLines = 200;

// Rejects NaN, infinities and out-of-range values, so callers can drop such input instead of
// clamping it. A latitude of exactly ±90 passes here and is clamped later.
bool onEarth(GeoCoordinate c) {
  return std::isfinite(c.latitude) && std::isfinite(c.longitude) && std::fabs(c.latitude) <= 90 &&
         std::fabs(c.longitude) <= 180;
}

// Zero or negative spans are refused: fittingZoom takes a log2 of the view size over the span,
// which would not be finite.
bool validRegion(const CoordinateRegion& region) {
  return onEarth(region.center) && std::isfinite(region.span.latitudeDelta) &&
         std::isfinite(region.span.longitudeDelta) && region.span.latitudeDelta > 0 && region.span.longitudeDelta > 0 &&
         region.span.latitudeDelta <= 180 && region.span.longitudeDelta <= 360;
}

// Maps any longitude into [-180, 180). For example 190 gives fmod(370, 360) = 10, hence -170; -190
// gives -10, shifted to 350, hence 170; 180 itself becomes -180.
double normalisedLongitude(double longitude) {
  double l = std::fmod(longitude + 180, 360);
  if (l < 0) l += 360;
  return l - 180;
}

// Mercator y of a latitude in a world one unit tall, 0 at the top.
double unitY(double latitude) {
  // At ±90 the formula below would divide by zero or take the log of zero, so latitudes are held
  // to the Mercator limit.
  const double clamped = std::clamp(latitude, -MapView::kMaxLatitude, MapView::kMaxLatitude);
  const double s = std::sin(clamped * kPi / 180);
  // ln((1+s)/(1−s))/2 is the Mercator y in radians. Dividing by a world of height 2π gives the
  // extra factor, and latitude 0 gives s = 0, hence 0.5, the middle. North has the smaller y.
  return 0.5 - std::log((1 + s) / (1 - s)) / (4 * kPi);
}

// The callout: a rounded bubble with an arrow under its middle, whose tip points at the pin. Drawn as one
// outline so the border runs round the arrow too; only the bubble and the arrow take taps, so the pin's head
// beside the arrow stays the pin's.
class CalloutBubble : public ui::View {
 public:
  static constexpr double kRadius = 6;

  // A clear background leaves only the outline drawn in drawRect visible, so the corners and the
  // sides of the arrow show the map through.
  explicit CalloutBubble(ui::Rect frame) : ui::View(frame) { setBackgroundColor(ui::Color::clearColor()); }

  // The rounded body alone; the arrow takes the bottom kCalloutArrowHeight points.
  double bodyHeight() const { return bounds().height() - MapView::kCalloutArrowHeight; }

  void drawRect(ui::GraphicsContext& context, const ui::Rect&) override {
    // The fill comes first, so the one-point border is drawn over the edge of the white fill.
    addOutline(context);
    context.setFillColor(ui::Color::whiteColor());
    context.fillPath();
    addOutline(context);
    context.setStrokeColor(ui::Color::rgb255(190, 190, 190));
    context.setLineWidth(1);
    context.strokePath();
  }

  // A point is inside when it is in the body rectangle or in the arrow triangle. At the arrow's
  // base the allowed distance from the middle is half the arrow width, and at the tip it is zero.
  bool pointInside(ui::Point p) const override {
    const double body = bodyHeight();
    if (p.x >= 0 && p.x < bounds().width() && p.y >= 0 && p.y < body) return true;
    // Reaching here with p.y above the body means x was outside the body's width. Below the bounds
    // is outside too.
    if (p.y < body || p.y >= bounds().height()) return false;
    // Within the arrow: narrower the nearer its tip.
    const double across = MapView::kCalloutArrowWidth / 2 * (bounds().height() - p.y) / MapView::kCalloutArrowHeight;
    return std::fabs(p.x - bounds().width() / 2) <= across;
  }

 private:
  // The path runs clockwise from the top-left corner. The radius is capped at half the body's
  // height so that the two corners of a short bubble never overlap.
  void addOutline(ui::GraphicsContext& context) const {
    // Half the border's width in, so that all of it is drawn.
    constexpr double kInset = 0.5;
    const double left = kInset;
    const double top = kInset;
    const double right = bounds().width() - kInset;
    const double bottom = bodyHeight() - kInset;
    const double mid = bounds().width() / 2;
    const double half = MapView::kCalloutArrowWidth / 2;
    const double r = std::min(kRadius, (bottom - top) / 2);
    context.moveTo({left + r, top});
    context.addArc({right - r, top + r}, r, -kPi / 2, 0, true);
    context.addArc({right - r, bottom - r}, r, 0, kPi / 2, true);
    context.lineTo({mid + half, bottom});
    // The arrow's tip is at the bottom of the view, on its horizontal middle.
    context.lineTo({mid, bounds().height() - kInset});
    context.lineTo({mid - half, bottom});
    context.addArc({left + r, bottom - r}, r, kPi / 2, kPi, true);
    context.addArc({left + r, top + r}, r, kPi, kPi * 3 / 2, true);
    context.closePath();
  }
};

// Red, and any value the switch does not name, falls through to the red colour.
ui::Color pinFill(PinColor color) {
  switch (color) {
    case PinColor::Green:
      return ui::Color::rgb255(76, 175, 80);
    case PinColor::Purple:
      return ui::Color::rgb255(142, 68, 173);
    case PinColor::Red:
      break;
  }
  return ui::Color::rgb255(229, 57, 53);
}

// The marker of the user's position: a blue dot with a white ring in a pale accuracy circle, or a picture.
class UserMarkerView : public ui::View {
 public:
  static constexpr double kDot = 14;
  static constexpr double kCircle = 44;

  // It takes no touches, so a tap on the marker reaches the map's own recognizer.
  UserMarkerView() : ui::View(ui::Rect(0, 0, kCircle, kCircle)) {
    setUserInteractionEnabled(false);
    setAccessibilityIdentifier("map.userLocation");
  }

  // The side is the largest of the accuracy circle (when shown) and the image's or dot's width and
  // height. For a 60×20 image with the circle, the side is 60. Only the size changes here;
  // placeUserMarker centres it again.
  void show(const LocationViewDisplayParam& param) {
    circle_ = param.isAccuracyCircleShow;
    image_ = param.locationViewImageName.empty() ? nullptr : ui::Image::named(param.locationViewImageName);
    const ui::Size dot = image_ ? image_->size() : ui::Size{kDot, kDot};
    const double side = std::max({circle_ ? kCircle : 0.0, dot.width, dot.height});
    setFrame(ui::Rect(frame().x(), frame().y(), side, side));
    setNeedsDisplay();
  }

  // Everything is centred in rect. The accuracy circle is painted under an image as well as under
  // the dot.
  void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override {
    const ui::Point c = rect.center();
    if (circle_) {
      context.setFillColor(ui::Color::rgb255(30, 136, 229).withAlpha(0.15));
      context.addEllipse(ui::Rect(c.x - kCircle / 2, c.y - kCircle / 2, kCircle, kCircle));
      context.fillPath();
    }
    if (image_) {
      const ui::Size s = image_->size();
      context.drawImage(*image_, ui::Rect(c.x - s.width / 2, c.y - s.height / 2, s.width, s.height));
      return;
    }
    context.setFillColor(ui::Color::whiteColor());
    context.addEllipse(ui::Rect(c.x - kDot / 2, c.y - kDot / 2, kDot, kDot));
    context.fillPath();
    context.setFillColor(ui::Color::rgb255(30, 136, 229));
    // The blue dot is inset 2.5 points on each side, leaving a white ring 2.5 points wide round a
    // 9-point dot.
    context.addEllipse(ui::Rect(c.x - kDot / 2 + 2.5, c.y - kDot / 2 + 2.5, kDot - 5, kDot - 5));
    context.fillPath();
  }

  // Empty when the default dot is drawn.
  std::string visibleImageName() const override { return image_ ? image_->name() : std::string(); }

 private:
  bool circle_ = true;
  ui::ImagePtr image_;
};

}  // namespace

// --- Pin views ---------------------------------------------------------------------------------------------------

AnnotationView::AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier)
    : ui::View(ui::Rect(0, 0, PinAnnotationView::kWidth, PinAnnotationView::kHeight)),
      annotation_(std::move(annotation)),
      reuseIdentifier_(std::move(reuseIdentifier)) {}

// A null image keeps the frame. For example, a 20×30 frame at the origin given a 40×10 image has
// midX 10 and maxY 30, so it becomes (−10, 20, 40, 10).
void AnnotationView::setImage(ui::ImagePtr image) {
  image_ = std::move(image);
  if (image_) {
    const ui::Rect f = frame();
    const ui::Size s = image_->size();
    // The bottom centre stays where the pin's point is.
    setFrame(ui::Rect(f.midX() - s.width / 2, f.maxY() - s.height, s.width, s.height));
  }
  setNeedsDisplay();
}

// The image, reuse identifier and tapReady_ stay with the view, so a reused view keeps its one tap
// recognizer and the caller must set a new annotation.
void AnnotationView::prepareForReuse() {
  selected_ = false;
  annotation_.reset();
  setTag(0);
}

// Without an image the base view paints nothing.
void AnnotationView::drawRect(ui::GraphicsContext& context, const ui::Rect& rect) {
  if (image_) context.drawImage(*image_, rect);
}

PinAnnotationView::PinAnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier)
    : AnnotationView(std::move(annotation), std::move(reuseIdentifier)) {}

// The head's diameter is 70% of the shorter side. The needle runs from the head's centre to the
// bottom edge, and the head is filled after the needle so it covers the needle's top.
void PinAnnotationView::drawRect(ui::GraphicsContext& context, const ui::Rect& rect) {
  if (image()) return AnnotationView::drawRect(context, rect);
  // A round head on a needle whose tip is the pin's point.
  const double head = std::min(rect.width(), rect.height()) * 0.7;
  const double cx = rect.midX();
  context.setStrokeColor(ui::Color::rgb255(90, 90, 90));
  context.setLineWidth(2);
  context.moveTo({cx, rect.minY() + head / 2});
  context.lineTo({cx, rect.maxY()});
  context.strokePath();
  context.setFillColor(pinFill(pinColor_));
  context.addEllipse(ui::Rect(cx - head / 2, rect.minY(), head, head));
  context.fillPath();
}

// --- The map -----------------------------------------------------------------------------------------------------

MapView::MapView(ui::Rect frame) : ui::View(frame) {
  // The same colour setMapType gives the standard map, so a new map looks as if it were of that
  // type.
  setBackgroundColor(ui::Color::rgb255(233, 229, 220));
  setClipsToBounds(true);
  setAccessibilityIdentifier("map");

  // The marker stays hidden until showsUserLocation is on and a location has come.
  auto marker = std::make_shared<UserMarkerView>();
  marker->setHidden(true);
  userMarker_ = marker;
  addSubview(userMarker_);

  // Only x and height are final here; updateScaleBar sets the width and the y from the map's
  // height.
  scaleBar_ = std::make_shared<ui::Label>(ui::Rect(10, 0, 80, 14));
  scaleBar_->setFont(ui::Font::systemFont(10));
  scaleBar_->setTextColor(ui::Color::rgb255(60, 60, 60));
  scaleBar_->setUserInteractionEnabled(false);
  scaleBar_->setAccessibilityIdentifier("map.scale");
  addSubview(scaleBar_);

  auto pan = std::make_shared<ui::PanGestureRecognizer>();
  // Every pan state goes to panned, which moves center_ and decides when to report.
  pan->addTarget([this](ui::GestureRecognizer& r) { panned(static_cast<ui::PanGestureRecognizer&>(r)); });
  addGestureRecognizer(pan);
  // A tap on the map itself, away from the pins and the bubble, closes the callout.
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  // Only a finished tap counts, and it just drops the current selection and its callout.
  tap->addTarget([this](ui::GestureRecognizer& r) {
    if (r.state() != ui::GestureState::Ended) return;
    if (auto chosen = selected_.lock()) deselectAnnotation(chosen, true);
  });
  addGestureRecognizer(tap);
}

MapView::~MapView() = default;

// MapType::None makes drawRect paint no grid; the background colour still changes.
void MapView::setMapType(MapType type) {
  mapType_ = type;
  setBackgroundColor(type == MapType::Satellite ? ui::Color::rgb255(74, 92, 70) : ui::Color::rgb255(233, 229, 220));
  setNeedsDisplay();
}

// The width and height of the whole world in points. Each step of zoom doubles it, so zoom 3 is
// eight tiles across.
double MapView::worldSize() const { return kTileSize * std::exp2(zoom_); }

// x runs from 0 at longitude −180 to w at +180, and y from 0 at the northern limit to w at the
// southern.
MapView::WorldPoint MapView::toWorld(GeoCoordinate c) const {
  const double w = worldSize();
  return {(normalisedLongitude(c.longitude) + 180) / 360 * w, unitY(c.latitude) * w};
}

// The inverse Mercator: y = 0.5 gives atan(1) = π/4, so 90 − 90 = 0° latitude. y is clamped to the
// world, so points above or below it give the limit latitudes, and any x wraps to a valid
// longitude.
GeoCoordinate MapView::fromWorld(WorldPoint p) const {
  const double w = worldSize();
  const double y = std::clamp(p.y / w, 0.0, 1.0);
  const double latitude = 90 - 360 * std::atan(std::exp(-(0.5 - y) * 2 * kPi)) / kPi;
  return {latitude, normalisedLongitude(p.x / w * 360 - 180)};
}

// A NaN or infinite level is ignored. A level that clamps to the current zoom makes no refresh and
// no report.
void MapView::setZoomLevel(double level) {
  if (!std::isfinite(level)) return;
  const double kept = std::clamp(level, minZoom_, maxZoom_);
  if (kept == zoom_) return;
  zoom_ = kept;
  regionChanged(false);
}

// Raising the minimum above the maximum drags the maximum up with it. The current zoom is then
// clamped into the new range, and reported only if it moved.
void MapView::setMinZoomLevel(double level) {
  if (!std::isfinite(level)) return;
  minZoom_ = std::clamp(level, kLowestZoomLevel, kHighestZoomLevel);
  maxZoom_ = std::max(maxZoom_, minZoom_);
  setZoomLevel(zoom_);
}

// The mirror of setMinZoomLevel: a maximum below the minimum pulls the minimum down.
void MapView::setMaxZoomLevel(double level) {
  if (!std::isfinite(level)) return;
  maxZoom_ = std::clamp(level, kLowestZoomLevel, kHighestZoomLevel);
  minZoom_ = std::min(minZoom_, maxZoom_);
  setZoomLevel(zoom_);
}

// An off-earth centre is ignored. Otherwise a report follows even when the centre did not change.
void MapView::setCenterCoordinate(GeoCoordinate center, bool animated) {
  if (!onEarth(center)) return;
  center_ = {std::clamp(center.latitude, -kMaxLatitude, kMaxLatitude), normalisedLongitude(center.longitude)};
  regionChanged(animated);
}

// The latitude span comes from converting the top and bottom edges, since Mercator spacing is
// uneven. The longitude span is linear: a view 320 points wide on a 1280-point world spans 90°.
CoordinateRegion MapView::region() const {
  const ui::Rect b = bounds();
  const GeoCoordinate topLeft = convertPointToCoordinate({b.minX(), b.minY()}, this);
  const GeoCoordinate bottomRight = convertPointToCoordinate({b.maxX(), b.maxY()}, this);
  return {center_, {topLeft.latitude - bottomRight.latitude, b.width() * 360 / worldSize()}};
}

// Horizontally the region fills the width when w·Δlon/360 equals the width, hence the log2 of the
// ratio. Vertically, tall is the region's height at zoom 0, so log2(height/tall) fills the height.
// The smaller zoom makes both fit, and an empty view keeps the current zoom.
double MapView::fittingZoom(const CoordinateRegion& region) const {
  const ui::Rect b = bounds();
  if (b.isEmpty()) return zoom_;
  const double across = std::log2(b.width() * 360 / (kTileSize * region.span.longitudeDelta));
  const double north = region.center.latitude + region.span.latitudeDelta / 2;
  const double south = region.center.latitude - region.span.latitudeDelta / 2;
  const double tall = (unitY(south) - unitY(north)) * kTileSize;
  // tall is zero when both edges clamp to the same Mercator limit; then the width alone decides.
  const double down = tall > 0 ? std::log2(b.height() / tall) : across;
  return std::clamp(std::min(across, down), minZoom_, maxZoom_);
}

// Gives the region the view would really show at the fitting zoom around the same centre: its
// latitudes are read half a view height above and below the centre's Mercator y.
CoordinateRegion MapView::regionThatFits(const CoordinateRegion& region) const {
  if (!validRegion(region) || bounds().isEmpty()) return region;
  const double zoom = fittingZoom(region);
  const double w = kTileSize * std::exp2(zoom);
  const double centreY = unitY(region.center.latitude) * w;
  const double h = bounds().height();
  auto latitudeAt = [w](double y) {
    return 90 - 360 * std::atan(std::exp(-(0.5 - std::clamp(y / w, 0.0, 1.0)) * 2 * kPi)) / kPi;
  };
  return {region.center, {latitudeAt(centreY - h / 2) - latitudeAt(centreY + h / 2), bounds().width() * 360 / w}};
}

// The zoom is assigned directly, bypassing setZoomLevel; fittingZoom has already clamped it to the
// allowed range.
void MapView::setRegion(const CoordinateRegion& region, bool animated) {
  if (!validRegion(region)) return;
  zoom_ = fittingZoom(region);
  center_ = {std::clamp(region.center.latitude, -kMaxLatitude, kMaxLatitude),
             normalisedLongitude(region.center.longitude)};
  regionChanged(animated);
}

// The point's offset from the view's middle is added to the centre's world point, then mapped back
// to a coordinate.
GeoCoordinate MapView::convertPointToCoordinate(ui::Point point, const ui::View* fromView) const {
  const ui::Point local = fromView == this ? point : convertPointFrom(point, fromView);
  const WorldPoint c = toWorld(center_);
  const ui::Point mid = bounds().center();
  return fromWorld({c.x + local.x - mid.x, c.y + local.y - mid.y});
}

ui::Point MapView::convertCoordinateToPoint(GeoCoordinate coordinate, const ui::View* toView) const {
  const WorldPoint c = toWorld(center_);
  const WorldPoint p = toWorld(coordinate);
  const double w = worldSize();
  // The copy of the world nearest the centre, so a pin across the date line shows beside it.
  double dx = std::fmod(p.x - c.x, w);
  if (dx > w / 2) dx -= w;
  if (dx < -w / 2) dx += w;
  const ui::Point mid = bounds().center();
  const ui::Point local{mid.x + dx, mid.y + p.y - c.y};
  return toView == this ? local : ui::View::convertPoint(local, toView);
}

// --- Changes and their report ------------------------------------------------------------------------------------

void MapView::refresh() {
  updateAnnotationViews();
  placeCallout();
  placeUserMarker();
  updateScaleBar();
  setNeedsDisplay();
}

// Changes within one turn of the main queue are merged into one report, which is animated if any
// of them was. A map not owned by a shared_ptr has no weak_from_this and so never reports.
void MapView::regionChanged(bool animated) {
  refresh();
  reportAnimated_ = reportAnimated_ || animated;
  if (reportPending_) return;
  std::weak_ptr<ui::View> weak = weak_from_this();
  if (weak.expired()) return;
  reportPending_ = true;
  dispatch::main().async([weak] {
    if (auto self = weak.lock()) static_cast<MapView&>(*self).deliverRegionReport();
  });
}

// Off screen, the report is held, and its animated flag is kept for when viewWillAppear posts it
// again.
void MapView::deliverRegionReport() {
  reportPending_ = false;
  if (!onScreen_) {
    reportHeld_ = true;
    return;
  }
  const bool animated = reportAnimated_;
  reportAnimated_ = false;
  if (auto d = delegate()) d->regionDidChangeAnimated(*this, animated);
}

// A report already pending will be delivered on screen anyway, so no second one is posted.
void MapView::viewWillAppear() {
  onScreen_ = true;
  if (!reportHeld_) return;
  reportHeld_ = false;
  std::weak_ptr<ui::View> weak = weak_from_this();
  if (weak.expired() || reportPending_) return;
  reportPending_ = true;
  dispatch::main().async([weak] {
    if (auto self = weak.lock()) static_cast<MapView&>(*self).deliverRegionReport();
  });
}

void MapView::viewWillDisappear() { onScreen_ = false; }

void MapView::layoutSubviews() { refresh(); }

// Began records the centre's world point. The translation is measured from the start of the
// gesture, so each later state puts the centre at start minus translation: a 50-point drag right
// moves the centre 50 points west.
void MapView::panned(ui::PanGestureRecognizer& pan) {
  switch (pan.state()) {
    case ui::GestureState::Began:
      panStart_ = toWorld(center_);
      break;
    case ui::GestureState::Changed:
    case ui::GestureState::Ended:
    case ui::GestureState::Cancelled: {
      const ui::Point t = pan.translationInView();
      if (std::isfinite(t.x) && std::isfinite(t.y)) {
        const double w = worldSize();
        // Only y is clamped, to the world's height, so a drag stops at the poles. x is left free
        // and wraps in fromWorld.
        center_ = fromWorld({panStart_.x - t.x, std::clamp(panStart_.y - t.y, 0.0, w)});
      }
      // While dragging, only the views follow. Ended or Cancelled makes the single report.
      if (pan.state() == ui::GestureState::Changed) {
        refresh();
      } else {
        regionChanged(false);
      }
      break;
    }
    default:
      break;
  }
}

// --- Pins --------------------------------------------------------------------------------------------------------

void MapView::addAnnotation(const std::shared_ptr<Annotation>& annotation) { addAnnotations({annotation}); }

// Null pins and pins already on the map (the same pointer) are skipped. The whole batch then costs
// one refresh.
void MapView::addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations) {
  for (const auto& a : annotations) {
    if (!a || std::find(annotations_.begin(), annotations_.end(), a) != annotations_.end()) continue;
    annotations_.push_back(a);
  }
  refresh();
}

void MapView::removeAnnotation(const std::shared_ptr<Annotation>& annotation) { removeAnnotations({annotation}); }

void MapView::removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations) {
  for (const auto& a : annotations) {
    auto it = std::find(annotations_.begin(), annotations_.end(), a);
    if (!a || it == annotations_.end()) continue;
    // The selected pin is deselected first, so the delegate hears didDeselect while the pin's view
    // still exists.
    if (selected_.lock() == a) deselectAnnotation(a, false);
    annotations_.erase(std::find(annotations_.begin(), annotations_.end(), a));
    if (auto v = annotationViews_.find(a.get()); v != annotationViews_.end()) {
      auto view = v->second;
      annotationViews_.erase(v);
      enqueueForReuse(view);
    }
  }
  refresh();
}

// Only pins within sight, or the selected pin, have a view; any other gives null.
std::shared_ptr<AnnotationView> MapView::viewForAnnotation(const Annotation& annotation) const {
  auto it = annotationViews_.find(&annotation);
  return it == annotationViews_.end() ? nullptr : it->second;
}

// The oldest queued view is handed out first. prepareForReuse has cleared its annotation, so the
// caller must give it one.
std::shared_ptr<AnnotationView> MapView::dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier) {
  auto it = reuseQueues_.find(identifier);
  if (it == reuseQueues_.end() || it->second.empty()) return nullptr;
  auto view = it->second.front();
  it->second.pop_front();
  view->prepareForReuse();
  return view;
}

// Past kMaxQueuedViews the view is not queued and is released once nobody else holds it.
void MapView::enqueueForReuse(const std::shared_ptr<AnnotationView>& view) {
  view->removeFromSuperview();
  view->selected_ = false;
  auto& queue = reuseQueues_[view->reuseIdentifier()];
  if (queue.size() < kMaxQueuedViews) queue.push_back(view);
}

void MapView::updateAnnotationViews() {
  // The delegate's viewForAnnotation may add or remove pins, which calls back in here. The nested
  // call only marks the views outdated, and the outer loop makes another pass, at most
  // kMaxViewPasses in all.
  if (updatingViews_) {
    viewsOutdated_ = true;
    return;
  }
  updatingViews_ = true;
  for (int pass = 0; pass < kMaxViewPasses; ++pass) {
    viewsOutdated_ = false;
    const ui::Rect sight = bounds().insetBy(-kSightMargin, -kSightMargin);
    auto inSight = [&](const Annotation& a) { return sight.contains(convertCoordinateToPoint(a.coordinate(), this)); };
    const auto chosen = selected_.lock();
    // Views of pins gone out of sight go back to their queues; the selected pin keeps its view and bubble.
    for (auto it = annotationViews_.begin(); it != annotationViews_.end();) {
      const auto& view = it->second;
      // The selected pin keeps its view even far out of sight, so its callout can stay placed.
      if (view->annotation() && view->annotation() != chosen && !inSight(*view->annotation())) {
        auto gone = view;
        it = annotationViews_.erase(it);
        enqueueForReuse(gone);
      } else {
        ++it;
      }
    }
    // Views for the pins coming into sight, asked for from north to south.
    std::vector<std::shared_ptr<Annotation>> wanted;
    for (const auto& a : annotations_) {
      if (!annotationViews_.count(a.get()) && inSight(*a)) wanted.push_back(a);
    }
    // stable_sort keeps pins of equal latitude in the order they were added.
    std::stable_sort(wanted.begin(), wanted.end(),
                     [](const auto& a, const auto& b) { return a->coordinate().latitude > b->coordinate().latitude; });
    for (const auto& a : wanted) {
      // The delegate may have taken the pin away meanwhile.
      if (std::find(annotations_.begin(), annotations_.end(), a) == annotations_.end()) continue;
      if (annotationViews_.count(a.get())) continue;
      auto d = delegate();
      // Without a delegate, or when it returns null, the pin gets a default view from the ""
      // queue, or a new PinAnnotationView.
      std::shared_ptr<AnnotationView> view = d ? d->viewForAnnotation(*this, a) : nullptr;
      if (!view) {
        view = dequeueReusableAnnotationViewWithIdentifier("");
        if (!view) view = std::make_shared<PinAnnotationView>(a, "");
      }
      // A view handed out twice moves to the newer pin.
      for (auto it = annotationViews_.begin(); it != annotationViews_.end(); ++it) {
        if (it->second == view) {
          annotationViews_.erase(it);
          break;
        }
      }
      view->setAnnotation(a);
      // tapReady_ survives reuse, so each view gets exactly one recognizer. It holds the map
      // weakly, so a view outliving the map does nothing when tapped.
      if (!view->tapReady_) {
        view->tapReady_ = true;
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        std::weak_ptr<ui::View> map = weak_from_this();
        tap->addTarget([map](ui::GestureRecognizer& r) {
          auto self = map.lock();
          auto* pin = dynamic_cast<AnnotationView*>(r.view());
          if (self && pin && r.state() == ui::GestureState::Ended) {
            static_cast<MapView&>(*self).annotationViewTapped(*pin);
          }
        });
        view->addGestureRecognizer(tap);
      }
      annotationViews_[a.get()] = view;
      addSubview(view);
      placeAnnotationView(*view);
      auto* pin = dynamic_cast<PinAnnotationView*>(view.get());
      if (pin && pin->animatesDrop()) {
        // It falls from above the map's top edge onto its point.
        const ui::Rect landed = pin->frame();
        // The pin is moved up by its maxY plus 10, so its bottom starts 10 points above the map's
        // top; a pin landing with maxY 200 starts with maxY −10.
        pin->setFrame(landed.offsetBy(0, -(landed.maxY() + 10)));
        ui::View::animate(0.3, [pin, landed] { pin->setFrame(landed); });
      }
    }
    // Stops as soon as a pass ran without nested changes.
    if (!viewsOutdated_) break;
  }
  // South in front of north, the selected pin in front of all, the marker under the pins, the bubble on top.
  std::vector<std::shared_ptr<AnnotationView>> order;
  for (const auto& [_, view] : annotationViews_) order.push_back(view);
  // Sorted north first and brought to front one by one, so the southernmost pin ends frontmost.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a->annotation()->coordinate().latitude > b->annotation()->coordinate().latitude;
  });
  for (const auto& view : order) {
    placeAnnotationView(*view);
    bringSubviewToFront(*view);
  }
  if (auto chosen = selected_.lock()) {
    if (auto view = viewForAnnotation(*chosen)) bringSubviewToFront(*view);
  }
  // Fixes the stacking from back to front: marker, pins, scale bar, then callout.
  sendSubviewToBack(*userMarker_);
  bringSubviewToFront(*scaleBar_);
  if (callout_) bringSubviewToFront(*callout_);
  updatingViews_ = false;
}

// The view's bottom centre sits on the pin's point, moved by centerOffset: a 20×30 view at (100,
// 200) with no offset gets the frame (90, 170, 20, 30).
void MapView::placeAnnotationView(AnnotationView& view) {
  if (!view.annotation()) return;
  const ui::Point p = convertCoordinateToPoint(view.annotation()->coordinate(), this);
  const ui::Size s = view.frame().size;
  const ui::Point o = view.centerOffset();
  view.setFrame(ui::Rect(p.x - s.width / 2 + o.x, p.y - s.height + o.y, s.width, s.height));
}

void MapView::annotationViewTapped(AnnotationView& view) {
  if (auto a = view.annotation()) selectAnnotation(a, true);
}

// A pin not on the map, or already selected, changes nothing. The previous pin is deselected
// first, so the delegate hears didDeselect before didSelect.
void MapView::selectAnnotation(const std::shared_ptr<Annotation>& annotation, bool animated) {
  if (!annotation || std::find(annotations_.begin(), annotations_.end(), annotation) == annotations_.end()) return;
  if (selected_.lock() == annotation) return;
  if (auto previous = selected_.lock()) deselectAnnotation(previous, animated);
  // A pin out of sight is brought to the middle first, so that it has a view to select.
  if (!viewForAnnotation(*annotation)) setCenterCoordinate(annotation->coordinate(), animated);
  auto view = viewForAnnotation(*annotation);
  // Even after centring, a pin may have no view, for example when the delegate removed it; then
  // nothing is selected.
  if (!view) return;
  selected_ = annotation;
  view->selected_ = true;
  bringSubviewToFront(*view);
  if (view->canShowCallout()) {
    showCallout(*view);
    bringCalloutIntoView(*view, animated);
  }
  if (auto d = delegate()) d->didSelectAnnotationView(*this, *view);
}

// Only the selected pin can be deselected. The callout goes even when the pin has no view, but the
// delegate hears of it only when there is a view.
void MapView::deselectAnnotation(const std::shared_ptr<Annotation>& annotation, bool /*animated*/) {
  if (!annotation || selected_.lock() != annotation) return;
  selected_.reset();
  hideCallout();
  auto view = viewForAnnotation(*annotation);
  if (!view) return;
  view->selected_ = false;
  if (auto d = delegate()) d->didDeselectAnnotationView(*this, *view);
}

// --- The callout -------------------------------------------------------------------------------------------------

void MapView::showCallout(AnnotationView& view) {
  hideCallout();
  const auto& a = view.annotation();
  const std::string title = a ? a->title() : std::string();
  const std::string subtitle = a ? a->subtitle() : std::string();
  if (title.empty() && subtitle.empty()) return;
  auto titleLabel = std::make_shared<ui::Label>();
  titleLabel->setFont(ui::Font::boldSystemFont(14));
  titleLabel->setText(title);
  auto subtitleLabel = std::make_shared<ui::Label>();
  subtitleLabel->setFont(ui::Font::systemFont(12));
  subtitleLabel->setTextColor(ui::Color::rgb255(102, 102, 102));
  subtitleLabel->setText(subtitle);
  // A size far larger than any text, so the labels measure unconstrained.
  const ui::Size big{10000, 100};
  const ui::Size titleSize = titleLabel->sizeThatFits(big);
  const ui::Size subtitleSize = subtitle.empty() ? ui::Size{0, 0} : subtitleLabel->sizeThatFits(big);
  const auto& accessory = view.rightCalloutAccessoryView();
  const double accessoryWidth = accessory ? accessory->frame().width() + 6 : 0;
  const double textWidth = std::max(titleSize.width, subtitleSize.width);
  // A few points beyond the measured text, as drawn glyphs may run a little wider than the text model's.
  const double width = std::clamp(textWidth + 24 + accessoryWidth, 60.0, std::max(60.0, bounds().width() - 16));
  // 5 points above and below the text, plus 2 between title and subtitle.
  const double height = 10 + titleSize.height + (subtitle.empty() ? 0 : 2 + subtitleSize.height);
  auto bubble = std::make_shared<CalloutBubble>(ui::Rect(0, 0, width, height + kCalloutArrowHeight));
  bubble->setAccessibilityIdentifier("map.callout");
  // 8 points on each side, less the accessory and its 6-point gap.
  const double textRoom = width - 16 - accessoryWidth;
  titleLabel->setFrame(ui::Rect(8, 5, textRoom, titleSize.height));
  bubble->addSubview(titleLabel);
  if (!subtitle.empty()) {
    subtitleLabel->setFrame(ui::Rect(8, 7 + titleSize.height, textRoom, subtitleSize.height));
    bubble->addSubview(subtitleLabel);
  }
  if (accessory) {
    const ui::Size s = accessory->frame().size;
    // Right-aligned 8 points in and centred in the body, not the arrow.
    accessory->setFrame(ui::Rect(width - 8 - s.width, (height - s.height) / 2, s.width, s.height));
    bubble->addSubview(accessory);
  }
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  std::weak_ptr<ui::View> map = weak_from_this();
  tap->addTarget([map](ui::GestureRecognizer& r) {
    auto self = map.lock();
    if (self && r.state() == ui::GestureState::Ended) static_cast<MapView&>(*self).calloutTapped();
  });
  // A tap on the bubble goes to calloutTapped, which hands the pin's view to the delegate.
  bubble->addGestureRecognizer(tap);
  callout_ = bubble;
  addSubview(callout_);
  placeCallout();
}

void MapView::hideCallout() {
  if (!callout_) return;
  callout_->removeFromSuperview();
  callout_.reset();
}

void MapView::placeCallout() {
  if (!callout_) return;
  auto chosen = selected_.lock();
  auto view = chosen ? viewForAnnotation(*chosen) : nullptr;
  // A selected pin whose view is gone loses its bubble.
  if (!view) return hideCallout();
  // The arrow's tip stands on the top middle of the pin's view, moved by the view's offset.
  const ui::Rect pin = view->frame();
  const ui::Size s = callout_->frame().size;
  const ui::Point o = view->calloutOffset();
  callout_->setFrame(ui::Rect(pin.midX() - s.width / 2 + o.x, pin.minY() - s.height + o.y, s.width, s.height));
}

// The pin and its callout together must lie within the bounds less kCalloutEdgeMargin.
void MapView::bringCalloutIntoView(AnnotationView& view, bool animated) {
  if (!callout_) return;
  const ui::Rect room = bounds().insetBy(kCalloutEdgeMargin, kCalloutEdgeMargin);
  const ui::Rect callout = callout_->frame();
  const ui::Rect pin = view.frame();
  const double left = std::min(callout.minX(), pin.minX());
  const double right = std::max(callout.maxX(), pin.maxX());
  const double top = std::min(callout.minY(), pin.minY());
  const double bottom = std::max(callout.maxY(), pin.maxY());
  // How far what must show moves; where it cannot all show, its left and top edges show.
  const auto into = [](double from, double to, double roomFrom, double roomTo) {
    if (from < roomFrom) return roomFrom - from;
    // With room 10 to 310 and content 280 to 340, this gives max(−30, −270) = −30, a shift 30
    // points left. The max keeps a wide shift from pushing the left edge past the room.
    if (to > roomTo) return std::max(roomTo - to, roomFrom - from);
    return 0.0;
  };
  const double dx = into(left, right, room.minX(), room.maxX());
  const double dy = into(top, bottom, room.minY(), room.maxY());
  if (dx == 0 && dy == 0) return;
  // What shows moves by (dx, dy): the map's middle moves the other way.
  const ui::Point mid = bounds().center();
  setCenterCoordinate(convertPointToCoordinate({mid.x - dx, mid.y - dy}, this), animated);
}

// Needs a selected pin that still has a view; the delegate gets that view.
void MapView::calloutTapped() {
  auto chosen = selected_.lock();
  auto view = chosen ? viewForAnnotation(*chosen) : nullptr;
  if (!view) return;
  if (auto d = delegate()) d->annotationViewForBubble(*this, *view);
}

// --- The user's position -----------------------------------------------------------------------------------------

void MapView::setShowsUserLocation(bool shows) {
  // Hides or shows the marker at once; no report is made.
  showsUserLocation_ = shows;
  placeUserMarker();
}

void MapView::setUserTrackingMode(UserTrackingMode mode) {
  trackingMode_ = mode;
  const bool follows = mode == UserTrackingMode::Follow || mode == UserTrackingMode::FollowWithHeading;
  // With no location yet, nothing moves until updateLocationData brings one.
  if (follows && userLocation_) setCenterCoordinate(userLocation_->coordinate, true);
}

void MapView::updateLocationData(const UserLocation& location) {
  // A location off the earth is dropped, and the last good one stays.
  if (!onEarth(location.coordinate)) return;
  userLocation_ = location;
  const bool follows =
      trackingMode_ == UserTrackingMode::Follow || trackingMode_ == UserTrackingMode::FollowWithHeading;
  if (follows) {
    // setCenterCoordinate refreshes, which places the marker too, and reports a region change;
    // without following, only the marker moves.
    setCenterCoordinate(location.coordinate, true);
  } else {
    placeUserMarker();
  }
}

void MapView::updateLocationViewWithParam(const LocationViewDisplayParam& param) {
  displayParam_ = param;
  // The static_cast holds because the constructor makes userMarker_ a UserMarkerView.
  static_cast<UserMarkerView&>(*userMarker_).show(param);
  placeUserMarker();
}

void MapView::placeUserMarker() {
  const bool shown = showsUserLocation_ && userLocation_.has_value();
  userMarker_->setHidden(!shown);
  if (!shown) return;
  const ui::Point p = convertCoordinateToPoint(userLocation_->coordinate, this);
  // The offsets from the display parameters move the marker away from the position's own point.
  userMarker_->setCenter({p.x + displayParam_.locationViewOffsetX, p.y + displayParam_.locationViewOffsetY});
  // A marker beyond the edges would only stand in descriptions of the map, never in its picture.
  userMarker_->setHidden(!userMarker_->frame().intersects(bounds()));
}

// --- The scale bar and the grid ----------------------------------------------------------------------------------

void MapView::setShowMapScaleBar(bool show) {
  showScaleBar_ = show;
  updateScaleBar();
  setNeedsDisplay();
}

void MapView::updateScaleBar() {
  scaleBar_->setHidden(!showScaleBar_);
  if (!showScaleBar_) return;
  // The longest round distance (1, 2 or 5 times a power of ten metres) that fits in 80 points.
  const double metresPerPoint = std::cos(center_.latitude * kPi / 180) * 2 * kPi * kEarthRadiusMetres / worldSize();
  double metres = 1;
  // Each candidate that fits overwrites metres, so the largest fitting one up to 5·10^7 wins. At
  // 10 m per point, 500 m is 50 points and 1000 m is 100, so 500 m is chosen. When even 1 m is too
  // wide, it stays 1.
  for (double decade = 1; decade <= 1e7; decade *= 10) {
    for (const double step : {1.0, 2.0, 5.0}) {
      if (step * decade / metresPerPoint <= 80) metres = step * decade;
    }
  }
  char text[32];
  if (metres >= 1000) {
    std::snprintf(text, sizeof text, "%g km", metres / 1000);
  } else {
    std::snprintf(text, sizeof text, "%g m", metres);
  }
  scaleBar_->setText(text);
  // The bar's width is the chosen distance in points, never less than 30, and its top is 26 points
  // above the map's bottom.
  scaleBar_->setFrame(ui::Rect(10, bounds().height() - 26, std::max(metres / metresPerPoint, 30.0), 14));
}

void MapView::drawRect(ui::GraphicsContext& context, const ui::Rect& rect) {
  // The grid and the scale bar's underline are drawn only for map types other than None.
  if (mapType_ == MapType::None) return;
  const double w = worldSize();
  const WorldPoint c = toWorld(center_);
  const ui::Point mid = bounds().center();
  // The finest round step of degrees whose lines stand at least 48 points apart.
  double step = 30;
  for (const double s :
       {0.0001, 0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 30.0}) {
    // The first step, finest first, whose lines stand 48 points apart wins. On a 1000-point world,
    // 10° is about 28 points and 30° is 83, so 30° is used.
    if (s / 360 * w >= 48) {
      step = s;
      break;
    }
  }
  context.setStrokeColor(ui::Color::rgb255(208, 202, 190));
  context.setLineWidth(1);
  const double left = c.x - mid.x + rect.minX();
  const double across = step / 360 * w;
  // Longitude lines are evenly spaced in world x, starting at the first multiple of the step at or
  // right of rect's left edge.
  double x = std::ceil(left / across) * across;
  for (int i = 0; i < kMaxGridLines && x - c.x + mid.x <= rect.maxX(); ++i, x += across) {
    const double px = x - c.x + mid.x;
    context.moveTo({px, rect.minY()});
    context.lineTo({px, rect.maxY()});
  }
  const GeoCoordinate north = fromWorld({c.x, c.y - mid.y + rect.minY()});
  const GeoCoordinate south = fromWorld({c.x, c.y - mid.y + rect.maxY()});
  // Latitude lines are unevenly spaced on Mercator, so each y comes from unitY. They run from a
  // multiple of the step at or below the south edge to one step past the north edge.
  double latitude = std::floor(south.latitude / step) * step;
  for (int i = 0; i < kMaxGridLines && latitude <= north.latitude + step; ++i, latitude += step) {
    const double py = unitY(latitude) * w - c.y + mid.y;
    context.moveTo({rect.minX(), py});
    context.lineTo({rect.maxX(), py});
  }
  context.strokePath();
  if (showScaleBar_) {
    const ui::Rect bar = scaleBar_->frame();
    context.setStrokeColor(ui::Color::rgb255(60, 60, 60));
    context.setLineWidth(2);
    // The bar's underline is drawn 2 points below the scale label.
    context.moveTo({bar.minX(), bar.maxY() + 2});
    context.lineTo({bar.maxX(), bar.maxY() + 2});
    context.strokePath();
  }
}

std::string MapView::visibleText() const {
  char text[64];
  // For example, a centre at the equator and the meridian at zoom 3 reads "0.00000,0.00000 zoom
  // 3.0".
  std::snprintf(text, sizeof text, "%.5f,%.5f zoom %.1f", center_.latitude, center_.longitude, zoom_);
  return text;
}

}  // namespace platform::location
