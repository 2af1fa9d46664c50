// The map view: Web Mercator conversions against its region and size, zoom limits, the region report, pins
// with their reused views, selection and callouts, the user's marker, dragging and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/location/MapView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "support/DrawnInk.h"
#include "support/UiTest.h"

using platform::GeoCoordinate;
namespace location = platform::location;
using location::Annotation;
using location::AnnotationView;
using location::MapView;

namespace {

class Pin : public Annotation {
 public:
  Pin(double latitude, double longitude, std::string title = {}, std::string subtitle = {})
      : at_{latitude, longitude}, title_(std::move(title)), subtitle_(std::move(subtitle)) {}
  GeoCoordinate coordinate() const override { return at_; }
  std::string title() const override { return title_; }
  std::string subtitle() const override { return subtitle_; }

 private:
  GeoCoordinate at_;
  std::string title_, subtitle_;
};

// Records what the map tells it, and makes pin views that a test can tell apart.
class MapRecorder : public location::MapViewDelegate {
 public:
  std::shared_ptr<AnnotationView> viewForAnnotation(MapView& map, const std::shared_ptr<Annotation>& a) override {
    asked.push_back(a->title());
    if (plainPins) return nullptr;
    auto view = map.dequeueReusableAnnotationViewWithIdentifier("pin");
    if (view) {
      reused.push_back(view.get());
    } else {
      auto pin = std::make_shared<location::PinAnnotationView>(a, "pin");
      pin->setPinColor(location::PinColor::Purple);
      pin->setCanShowCallout(true);
      view = pin;
    }
    view->setAccessibilityIdentifier("pin." + a->title());
    return view;
  }
  void regionDidChangeAnimated(MapView& map, bool animated) override {
    reports.push_back(animated);
    centreAtReport = map.centerCoordinate();
  }
  void didSelectAnnotationView(MapView&, AnnotationView& v) override { events.push_back("select " + titleOf(v)); }
  void didDeselectAnnotationView(MapView&, AnnotationView& v) override { events.push_back("deselect " + titleOf(v)); }
  void annotationViewForBubble(MapView&, AnnotationView& v) override { events.push_back("bubble " + titleOf(v)); }

  static std::string titleOf(AnnotationView& v) { return v.annotation() ? v.annotation()->title() : "?"; }

  bool plainPins = false;
  std::vector<std::string> asked;
  std::vector<AnnotationView*> reused;
  std::vector<bool> reports;
  GeoCoordinate centreAtReport;
  std::vector<std::string> events;
};

class MapViewTest : public velmo_test::UiTest {
 protected:
  MapViewTest() {
    map = std::make_shared<MapView>(ui::Rect(0, 0, 320, 504));
    window->addSubview(map);
    delegate = std::make_shared<MapRecorder>();
    map->setDelegate(delegate);
    map->setMinZoomLevel(5);
    map->setMaxZoomLevel(18);
  }

  void showAround(GeoCoordinate centre, double zoom) {
    map->setCenterCoordinate(centre);
    map->setZoomLevel(zoom);
    app.runUntilIdle();
    delegate->reports.clear();
  }

  std::shared_ptr<MapView> map;
  std::shared_ptr<MapRecorder> delegate;
};

TEST_F(MapViewTest, PointsAndCoordinatesFollowMercatorAtTheViewsSizeAndRegion) {
  const GeoCoordinate centre{22.5405, 113.9432};
  showAround(centre, 15);
  const double world = 256 * std::exp2(15);
  // One degree of longitude is the world's width over 360 anywhere on the map.
  const GeoCoordinate east = map->convertPointToCoordinate({160 + world / 360 * 0.01, 252}, map.get());
  EXPECT_NEAR(east.longitude, centre.longitude + 0.01, 1e-9);
  EXPECT_NEAR(east.latitude, centre.latitude, 1e-9);
  // North of the centre the Mercator y of the latitude decides, not a linear share of degrees.
  const double unit =
      0.5 - std::log(std::tan(std::numbers::pi / 4 + 22.6 * std::numbers::pi / 360)) / (2 * std::numbers::pi);
  const double centreUnit = 0.5 - std::log(std::tan(std::numbers::pi / 4 + centre.latitude * std::numbers::pi / 360)) /
                                      (2 * std::numbers::pi);
  const ui::Point north = map->convertCoordinateToPoint({22.6, centre.longitude}, map.get());
  EXPECT_NEAR(north.y, 252 + (unit - centreUnit) * world, 1e-6);
  EXPECT_NEAR(north.x, 160, 1e-9);

  const struct { ui::Point point; } points[] = {{{0, 0}}, {{320, 504}}, {{17.5, 400.25}}, {{160, 252}}, {{-40, 600}}};
  for (const auto& p : points) {
    const GeoCoordinate c = map->convertPointToCoordinate(p.point, map.get());
    const ui::Point back = map->convertCoordinateToPoint(c, map.get());
    EXPECT_NEAR(back.x, p.point.x, 1e-6) << p.point.x << "," << p.point.y;
    EXPECT_NEAR(back.y, p.point.y, 1e-6) << p.point.x << "," << p.point.y;
  }
  const GeoCoordinate middle = map->convertPointToCoordinate({160, 252}, map.get());
  EXPECT_NEAR(middle.latitude, centre.latitude, 1e-9);
  EXPECT_NEAR(middle.longitude, centre.longitude, 1e-9);

  // The region is the span between the corners; points of another view go through its frame.
  const location::CoordinateRegion region = map->region();
  const GeoCoordinate topLeft = map->convertPointToCoordinate({0, 0}, map.get());
  const GeoCoordinate bottomRight = map->convertPointToCoordinate({320, 504}, map.get());
  EXPECT_NEAR(region.span.latitudeDelta, topLeft.latitude - bottomRight.latitude, 1e-12);
  EXPECT_NEAR(region.span.longitudeDelta, bottomRight.longitude - topLeft.longitude, 1e-9);
  auto holder = std::make_shared<ui::View>(ui::Rect(0, 64, 320, 504));
  window->addSubview(holder);
  holder->addSubview(map);
  const GeoCoordinate viaWindow = map->convertPointToCoordinate({160, 64 + 252}, nullptr);
  EXPECT_NEAR(viaWindow.latitude, centre.latitude, 1e-9);
  EXPECT_NEAR(map->convertCoordinateToPoint(centre, nullptr).y, 64 + 252, 1e-9);
}

TEST_F(MapViewTest, RegionsFitTheSpanWithinTheZoomLimits) {
  const GeoCoordinate centre{22.5405, 113.9432};
  map->setRegion(map->regionThatFits({centre, {0.02, 0.02}}), true);
  const auto shown = map->region();
  EXPECT_NEAR(shown.center.latitude, centre.latitude, 1e-12);
  // The narrower side shows the whole span and no more; the other shows at least it.
  EXPECT_NEAR(shown.span.longitudeDelta, 0.02, 1e-9);
  EXPECT_GE(shown.span.latitudeDelta, 0.02);
  const auto fitted = map->regionThatFits({centre, {0.02, 0.02}});
  EXPECT_NEAR(fitted.span.latitudeDelta, shown.span.latitudeDelta, 1e-9);

  // A span too small or too large for the limits stops at them; zoom steps stop there too.
  map->setRegion({centre, {0.00001, 0.00001}}, false);
  EXPECT_EQ(map->zoomLevel(), 18);
  map->setZoomLevel(map->zoomLevel() + 1);
  EXPECT_EQ(map->zoomLevel(), 18);
  map->setRegion({centre, {150, 300}}, false);
  EXPECT_EQ(map->zoomLevel(), 5);
  map->setZoomLevel(map->zoomLevel() - 1);
  EXPECT_EQ(map->zoomLevel(), 5);

  // Regions off the earth, without a span or not numbers change nothing.
  map->setRegion({centre, {0.02, 0.02}}, false);
  const double zoom = map->zoomLevel();
  for (const location::CoordinateRegion bad :
       {location::CoordinateRegion{{95, 0}, {1, 1}}, location::CoordinateRegion{centre, {0, 0.02}},
        location::CoordinateRegion{{NAN, 113}, {1, 1}}, location::CoordinateRegion{centre, {-1, 1}},
        location::CoordinateRegion{centre, {INFINITY, 1}}}) {
    map->setRegion(bad, false);
    EXPECT_EQ(map->zoomLevel(), zoom);
    EXPECT_NEAR(map->centerCoordinate().latitude, centre.latitude, 1e-12);
  }
  map->setCenterCoordinate({NAN, 1});
  map->setZoomLevel(NAN);
  EXPECT_EQ(map->zoomLevel(), zoom);
  EXPECT_NEAR(map->centerCoordinate().longitude, centre.longitude, 1e-12);
}

TEST_F(MapViewTest, ItReportsEachRunOfChangesOnceFromTheMainLoopAndHoldsReportsOffScreen) {
  map->setRegion({{22.54, 113.94}, {0.02, 0.02}}, true);
  map->setCenterCoordinate({22.55, 113.95});
  map->setZoomLevel(16);
  EXPECT_TRUE(delegate->reports.empty()) << "never inside the call that changed the region";
  app.runUntilIdle();
  ASSERT_EQ(delegate->reports, std::vector<bool>{true});
  EXPECT_NEAR(delegate->centreAtReport.latitude, 22.55, 1e-12);

  map->setZoomLevel(16);
  app.runUntilIdle();
  EXPECT_EQ(delegate->reports.size(), 1u) << "no change, no report";

  map->viewWillDisappear();
  map->setZoomLevel(17);
  app.runUntilIdle();
  EXPECT_EQ(delegate->reports.size(), 1u);
  map->viewWillAppear();
  app.runUntilIdle();
  EXPECT_EQ(delegate->reports.size(), 2u);

  // A map that is gone before its report is due reports nothing.
  map->setZoomLevel(12);
  map->removeFromSuperview();
  map.reset();
  app.runUntilIdle();
  EXPECT_EQ(delegate->reports.size(), 2u);
}

TEST_F(MapViewTest, PinViewsAreAskedForInSightNorthToSouthAndReused) {
  showAround({22.54, 113.94}, 15);
  // At zoom 15 the view spans about 0.0137 degrees of longitude: two pins in sight, one far away.
  auto south = std::make_shared<Pin>(22.538, 113.941, "south");
  auto north = std::make_shared<Pin>(22.542, 113.939, "north");
  auto far = std::make_shared<Pin>(22.70, 114.10, "far");
  map->addAnnotations({south, far, north, south, nullptr});
  EXPECT_EQ(map->annotations().size(), 3u);
  EXPECT_EQ(delegate->asked, (std::vector<std::string>{"north", "south"}));
  EXPECT_FALSE(map->viewForAnnotation(*far));

  // Each view stands with its bottom centre on its pin's point.
  auto view = map->viewForAnnotation(*south);
  ASSERT_TRUE(view);
  const ui::Point at = map->convertCoordinateToPoint(south->coordinate(), map.get());
  EXPECT_NEAR(view->frame().midX(), at.x, 1e-9);
  EXPECT_NEAR(view->frame().maxY(), at.y, 1e-9);
  EXPECT_EQ(view->accessibilityIdentifier(), "pin.south");

  // A removed pin's view serves the next pin that comes into sight.
  AnnotationView* southView = view.get();
  view.reset();
  map->removeAnnotation(south);
  EXPECT_FALSE(map->viewForAnnotation(*south));
  map->setCenterCoordinate(far->coordinate());
  ASSERT_EQ(delegate->reused.size(), 1u);
  EXPECT_EQ(delegate->reused[0], southView);
  auto farView = map->viewForAnnotation(*far);
  ASSERT_TRUE(farView);
  EXPECT_EQ(farView->annotation(), far);
  EXPECT_EQ(farView->accessibilityIdentifier(), "pin.far");
  EXPECT_FALSE(map->viewForAnnotation(*north)) << "out of sight again";

  // Without a view from the delegate the map draws its own pin.
  delegate->plainPins = true;
  auto plain = std::make_shared<Pin>(22.70, 114.101, "plain");
  map->addAnnotation(plain);
  EXPECT_TRUE(std::dynamic_pointer_cast<location::PinAnnotationView>(map->viewForAnnotation(*plain)));
}

TEST_F(MapViewTest, ADragMovesTheMapUnderTheFingerAndReportsWhenItEnds) {
  showAround({22.54, 113.94}, 15);
  const GeoCoordinate under = map->convertPointToCoordinate({100, 100}, map.get());
  auto pin = std::make_shared<Pin>(22.54, 113.94, "here");
  map->addAnnotation(pin);
  ASSERT_ACTS(ui::pan(*map, {-60, 40}));
  const ui::Point moved = map->convertCoordinateToPoint(under, map.get());
  EXPECT_NEAR(moved.x, 40, 1e-6);
  EXPECT_NEAR(moved.y, 140, 1e-6);
  // The pin moved with the map.
  auto view = map->viewForAnnotation(*pin);
  ASSERT_TRUE(view);
  EXPECT_NEAR(view->frame().midX(), 100, 1e-6);
  EXPECT_NEAR(view->frame().maxY(), 292, 1e-6);
  app.runUntilIdle();
  EXPECT_EQ(delegate->reports.size(), 1u);

  // A drag far away takes the pin out of sight, and its view with it.
  ASSERT_ACTS(ui::pan(*map, {-2000, 0}));
  EXPECT_FALSE(map->viewForAnnotation(*pin));
}

TEST_F(MapViewTest, TappingPinsSelectsThemAndTheirCalloutReportsItsTap) {
  showAround({22.54, 113.94}, 15);
  auto cafe = std::make_shared<Pin>(22.541, 113.94, "Velmo咖啡", "科技园");
  auto gym = std::make_shared<Pin>(22.538, 113.942, "轻氧健身", "");
  auto silent = std::make_shared<Pin>(22.539, 113.938);
  map->addAnnotations({cafe, gym, silent});

  ASSERT_ACTS(ui::tap(*map->viewForAnnotation(*cafe)));
  EXPECT_EQ(map->selectedAnnotation(), cafe);
  ASSERT_TRUE(map->calloutView());
  EXPECT_TRUE(ui::findByText("Velmo咖啡"));
  EXPECT_TRUE(ui::findByText("科技园"));
  // The bubble stands over its pin.
  EXPECT_LE(map->calloutView()->frame().maxY(), map->viewForAnnotation(*cafe)->frame().minY() + 1e-9);

  ASSERT_ACTS(ui::tapText("Velmo咖啡"));
  ASSERT_ACTS(ui::tap(*map->viewForAnnotation(*gym)));
  EXPECT_FALSE(ui::findByText("Velmo咖啡"));
  ASSERT_ACTS(ui::tap(*map->calloutView()));
  // A pin with nothing to say shows no bubble; a tap on the map itself deselects.
  ASSERT_ACTS(ui::tap(*map->viewForAnnotation(*silent)));
  EXPECT_FALSE(map->calloutView());
  ASSERT_ACTS(ui::tapAt(*map, {5, 5}));
  EXPECT_FALSE(map->selectedAnnotation());
  EXPECT_EQ(delegate->events,
            (std::vector<std::string>{"select Velmo咖啡", "bubble Velmo咖啡", "deselect Velmo咖啡", "select 轻氧健身",
                                      "bubble 轻氧健身", "deselect 轻氧健身", "select ", "deselect "}));

  // Removing the selected pin takes its bubble away.
  map->selectAnnotation(cafe, false);
  ASSERT_TRUE(map->calloutView());
  map->removeAnnotations({cafe});
  EXPECT_FALSE(map->calloutView());
  EXPECT_FALSE(map->selectedAnnotation());
}

// The callout's arrow points at its pin: the tip stands on the top middle of the pin's view moved by the view's
// callout offset, so with the maps' offset of 8 down the bubble stays above the pin and its head shows beside
// the arrow; a tap on the arrow is the callout's, a tap on the head beside it the pin's.
TEST_F(MapViewTest, TheCalloutsArrowTipStandsWhereTheOffsetPutsItAndThePinsHeadShows) {
  showAround({22.54, 113.94}, 15);
  auto cafe = std::make_shared<Pin>(22.54, 113.94, "Velmo咖啡", "科技园");
  map->addAnnotation(cafe);
  auto view = map->viewForAnnotation(*cafe);
  ASSERT_TRUE(view);
  view->setCalloutOffset({0, 8});
  ASSERT_ACTS(ui::tap(*view));
  ASSERT_TRUE(map->calloutView());
  const ui::Rect pin = view->frame();
  const ui::Rect callout = map->calloutView()->frame();
  const ui::Point tip{callout.midX(), callout.maxY()};
  EXPECT_NEAR(tip.x, pin.midX(), 1e-9);
  EXPECT_NEAR(tip.y, pin.minY() + 8, 1e-9);

  const auto picture = ui::render(*map, 2);
  ASSERT_TRUE(picture);
  const auto white = [](const ui::Color& c) { return c.red255() > 250 && c.green255() > 250 && c.blue255() > 250; };
  const auto purple = [](const ui::Color& c) { return c.red255() > 110 && c.blue255() > 140 && c.green255() < 100; };
  EXPECT_TRUE(white(picture->colorAtPoint({tip.x, tip.y - 4}))) << "the arrow, just above its tip";
  EXPECT_TRUE(purple(picture->colorAtPoint({tip.x, tip.y + 2}))) << "the pin's head, just under the tip";
  // The head's top, beside the arrow, is not covered by the bubble.
  EXPECT_GT(velmo_test::inkPixels(*picture, ui::Rect(pin.minX(), pin.minY(), pin.width(), 8), purple), 60);

  EXPECT_EQ(window->hitTest({tip.x, tip.y - 4}).get(), map->calloutView().get());
  EXPECT_EQ(window->hitTest({tip.x - 6, pin.minY() + 5}).get(), view.get());
}

TEST_F(MapViewTest, TheMarkerShowsTheLastFixAndOnlyFollowModesMoveTheMap) {
  showAround({22.54, 113.94}, 15);
  const platform::location::UserLocation fix{{22.545, 113.945}, {}};
  map->updateLocationData(fix);
  EXPECT_TRUE(map->userLocationView()->isHidden()) << "the position is not shown yet";
  map->setShowsUserLocation(true);
  EXPECT_FALSE(map->userLocationView()->isHidden());
  const ui::Point at = map->convertCoordinateToPoint(fix.coordinate, map.get());
  EXPECT_NEAR(map->userLocationView()->center().x, at.x, 1e-9);
  EXPECT_NEAR(map->userLocationView()->center().y, at.y, 1e-9);

  // A fix out of sight leaves no marker on the map's edge.
  map->updateLocationData({{22.7, 114.2}, {}});
  EXPECT_TRUE(map->userLocationView()->isHidden());
  map->updateLocationData(fix);
  EXPECT_FALSE(map->userLocationView()->isHidden());

  map->setUserTrackingMode(location::UserTrackingMode::Heading);
  map->updateLocationData({{22.546, 113.946}, {}});
  EXPECT_NEAR(map->centerCoordinate().latitude, 22.54, 1e-12);
  map->setUserTrackingMode(location::UserTrackingMode::Follow);
  EXPECT_NEAR(map->centerCoordinate().latitude, 22.546, 1e-12);
  map->updateLocationData({{22.55, 113.95}, {}});
  EXPECT_NEAR(map->centerCoordinate().longitude, 113.95, 1e-12);

  map->updateLocationViewWithParam({3, -4, false, false, "locate_pin_nomimage"});
  EXPECT_EQ(map->userLocationView()->visibleImageName(), "locate_pin_nomimage");
  EXPECT_NEAR(map->userLocationView()->center().x, 163, 1e-9);
  EXPECT_NEAR(map->userLocationView()->center().y, 248, 1e-9);
}

TEST_F(MapViewTest, ThePictureShowsTheGridAndThePinsWhereTheyStand) {
  showAround({22.54, 113.94}, 15);
  map->setShowMapScaleBar(false);
  delegate->plainPins = false;
  auto pin = std::make_shared<Pin>(22.54, 113.94, "centre");
  map->addAnnotation(pin);
  map->setShowMapScaleBar(true);
  EXPECT_NE(ui::findByAccessibilityId("map.scale"), nullptr);
  const auto picture = ui::render(*map, 1);
  ASSERT_TRUE(picture);
  // The purple head of the pin just above the centre, the map's ground in a corner away from the lines.
  const ui::Color head = picture->colorAtPoint({160, 252 - 26});
  EXPECT_GT(head.blue, head.green);
  EXPECT_GT(head.red, head.green);
  const ui::Color ground = picture->colorAtPoint({3, 3});
  EXPECT_GT(ground.green, head.green);
  EXPECT_NE(map->visibleText().find("22.54000,113.94000 zoom 15.0"), std::string::npos);
}

}  // namespace
