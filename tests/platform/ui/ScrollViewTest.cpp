/*
 * Drives a 320 × 400 scroll view over 1000-point-tall content with drag, pinch and direct calls.
 * It checks what the delegate and the property observers hear, where the content comes to rest and
 * when. ScrollRecorder turns each delegate call into a string that carries the offset and the
 * dragging and decelerating flags at that moment, so whole call sequences can be compared. Bounces
 * and zooms run on the fixture's clock, and app.advance moves that clock in steps the tests count
 * exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/ImageView.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "support/UiTest.h"

namespace {

using std::chrono::milliseconds;
using ui::Point;
using ui::Rect;

// Writes down what the scroll view tells its delegate, with the flags it shows at that moment.
struct ScrollRecorder : ui::ScrollViewDelegate {
  // Every delegate call in order of arrival. Tests clear it between phases.
  std::vector<std::string> calls;
  // The view the scroll view is told to zoom. While it is null, setZoomScale leaves the scale at
  // 1.
  std::shared_ptr<ui::View> zoomed;

  void scrollViewDidScroll(ui::ScrollView& s) override {
    // Reads the flags at the time of the call, so a bounce step reads "scroll (0,-60)
    // decelerating" and a drag step reads "scroll (0,300) dragging".
    calls.push_back("scroll " + ui::toString(s.contentOffset()) + (s.isDragging() ? " dragging" : "") +
                    (s.isDecelerating() ? " decelerating" : ""));
  }
  void scrollViewWillBeginDragging(ui::ScrollView&) override { calls.push_back("will drag"); }
  void scrollViewDidEndDragging(ui::ScrollView&, bool decelerate) override {
    calls.push_back(decelerate ? "end drag, decelerate" : "end drag");
  }
  void scrollViewWillBeginDecelerating(ui::ScrollView&) override { calls.push_back("will decelerate"); }
  void scrollViewDidEndDecelerating(ui::ScrollView& s) override {
    calls.push_back("end decelerating at " + ui::toString(s.contentOffset()));
  }
  std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView&) override { return zoomed; }
  void scrollViewDidZoom(ui::ScrollView& s) override { calls.push_back("zoom " + std::to_string(s.zoomScale())); }
  void scrollViewDidEndZooming(ui::ScrollView&, ui::View* view, double scale) override {
    // Writes "view" only when the view passed back is the one this recorder handed out.
    calls.push_back(std::string("end zoom ") + (view == zoomed.get() ? "view " : "? ") + std::to_string(scale));
  }
};

class ScrollViewTest : public velmo_test::UiTest {
 protected:
  ScrollViewTest() {
    scroll = std::make_shared<ui::ScrollView>(Rect(0, 0, 320, 400));
    // The content is 600 points taller than the 400-point bounds, so vertical offsets run from 0
    // to 600.
    scroll->setContentSize({320, 1000});
    // recorder is set by its default member initializer before this body runs, so the delegate
    // given here is not null.
    scroll->setDelegate(recorder);
    window->addSubview(scroll);
  }
  std::shared_ptr<ui::ScrollView> scroll;
  std::shared_ptr<ScrollRecorder> recorder = std::make_shared<ScrollRecorder>();
};

TEST_F(ScrollViewTest, ADragMovesTheContentWithTheFingerAndABounceComesBackOnTheClock) {
  std::vector<std::string> offsets;
  // Records every content-offset change for as long as the observation is kept.
  auto observation = scroll->observe(ui::ScrollProperty::ContentOffset,
                                     [&](ui::ScrollView& s) { offsets.push_back(ui::toString(s.contentOffset())); });
  // drag's point is the content offset where the finger leaves it. 300 is within range, so the
  // release does not decelerate.
  ASSERT_ACTS(ui::drag(*scroll, {0, 300}));
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"will drag", "scroll (0,300) dragging", "end drag"}));
  EXPECT_FALSE(scroll->isDragging());
  EXPECT_FALSE(scroll->isDecelerating());

  // Pulled past the top: the release comes back to the top in three steps over 0.3 s.
  recorder->calls.clear();
  // Passes through (0,0), then (0,-90), which is 90 points above the top.
  ASSERT_ACTS(ui::dragThrough(*scroll, {{0, 0}, {0, -90}}));
  EXPECT_TRUE(scroll->isDecelerating());
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"will drag", "scroll (0,0) dragging", "scroll (0,-90) dragging",
                                                       "end drag, decelerate", "will decelerate"}));
  recorder->calls.clear();
  // The bounce moves in equal steps, one every 100 ms: 90 points in three steps of 30.
  app.advance(milliseconds(100));
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"scroll (0,-60) decelerating"}));
  app.advance(milliseconds(200));
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"scroll (0,-60) decelerating", "scroll (0,-30) decelerating",
                                                       "scroll (0,0) decelerating", "end decelerating at (0,0)"}));
  EXPECT_FALSE(scroll->isDecelerating());
  EXPECT_EQ(offsets.back(), "(0,0)");
  // Six offsets: (0,300), (0,0) and (0,-90) from the drags, then -60, -30 and 0 from the bounce.
  EXPECT_EQ(offsets.size(), 6u);

  // An observation that ended hears nothing more; the size has observers of its own.
  observation.reset();
  int sizes = 0;
  auto sizeObservation = scroll->observe(ui::ScrollProperty::ContentSize, [&](ui::ScrollView&) { ++sizes; });
  // Offset changes no longer reach the ended observation. The content-size observer counts only
  // the size change.
  scroll->setContentOffset({0, 10});
  scroll->setContentSize({320, 1200});
  EXPECT_EQ(offsets.size(), 6u);
  EXPECT_EQ(sizes, 1);
}

TEST_F(ScrollViewTest, AnInsetChangedDuringTheBounceIsWhereTheContentComesToRest) {
  // As a pull-down refresh header does: it widens the top inset once the finger has let go.
  auto observation = scroll->observe(ui::ScrollProperty::ContentOffset, [](ui::ScrollView& s) {
    // Fires once the finger is up and the content is pulled at least 70 points past the top. The
    // inset check stops it from setting the inset twice, and 1e-9 lets a step that lands on -70
    // count despite floating point.
    if (!s.isDragging() && s.contentOffset().y < -70 + 1e-9 && s.contentInset().top == 0) {
      s.setContentInset({70, 0, 0, 0});
    }
  });
  ASSERT_ACTS(ui::drag(*scroll, {0, -120}));
  // After the full 300 ms bounce the content rests at minus the new top inset, not at 0.
  app.advance(milliseconds(300));
  EXPECT_EQ(scroll->contentInset().top, 70);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, -70}));
  EXPECT_EQ(recorder->calls.back(), "end decelerating at (0,-70)");
}

TEST_F(ScrollViewTest, AFingerThatTouchesDownStopsTheDecelerationAndANewOneRunsItsOwnCourse) {
  ASSERT_ACTS(ui::drag(*scroll, {0, -90}));
  // After one step, the first bounce from -90 has reached -60.
  app.advance(milliseconds(100));
  // Touching down at -60 cancels the remaining steps. The new release bounces 60 points in three
  // steps of 20: to -40, -20 and 0.
  ASSERT_ACTS(ui::drag(*scroll, {0, -60}));
  recorder->calls.clear();
  app.advance(milliseconds(200));
  EXPECT_TRUE(scroll->isDecelerating()) << "the first release's steps are gone";
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"scroll (0,-40) decelerating", "scroll (0,-20) decelerating"}));
  // The third step lands on 0 a full 300 ms after the second release.
  app.advance(milliseconds(100));
  EXPECT_FALSE(scroll->isDecelerating());
  EXPECT_EQ(recorder->calls.back(), "end decelerating at (0,0)");
}

TEST_F(ScrollViewTest, WhatADragMayMoveFollowsTheContentTheBouncesAndTheSwitches) {
  struct Case {
    const char* name;
    ui::Size content;
    bool bounces;
    bool alwaysVertical;
    Point asked;
    Point reached;
  };
  // Content no wider than the 320-point bounds never moves across. Content no taller than 400
  // points moves only when alwaysBounceVertical is set. Without bounces the offset is held to 0
  // through 600 (1000 − 400) whatever the switches say.
  const std::vector<Case> cases = {
      {"tall content", {320, 1000}, true, false, {50, 120}, {0, 120}},
      {"content that fits", {320, 300}, true, false, {0, 80}, {0, 0}},
      {"content that fits, bouncing always", {320, 300}, true, true, {0, -80}, {0, -80}},
      {"no bounce: held in the range", {320, 1000}, false, false, {0, 900}, {0, 600}},
      {"no bounce: held at the top", {320, 1000}, false, true, {0, -40}, {0, 0}},
  };
  for (const auto& c : cases) {
    scroll->setContentOffset({0, 0});
    scroll->setContentSize(c.content);
    scroll->setBounces(c.bounces);
    scroll->setAlwaysBounceVertical(c.alwaysVertical);
    ASSERT_ACTS(ui::drag(*scroll, c.asked));
    EXPECT_EQ(scroll->contentOffset(), c.reached) << c.name;
    // Lets any bounce finish before the next case resets the offset.
    app.advance(milliseconds(300));
  }
  scroll->setScrollEnabled(false);
  ui::ActionResult refused = ui::drag(*scroll, {0, 100});
  EXPECT_FALSE(refused.ok);
  // The refused action carries a reason the test can search.
  EXPECT_NE(refused.why.find("does not scroll"), std::string::npos) << refused.why;
}

TEST_F(ScrollViewTest, PagingComesToRestOnTheNearestPageOrTheNextOneInTheDirectionOfAThrow) {
  // Four pages of 320 points, with rest offsets 0, 320, 640 and 960.
  scroll->setContentSize({320 * 4, 400});
  scroll->setPagingEnabled(true);
  struct Case {
    double from;
    double to;
    double fingerSpeed;
    double page;
  };
  // fingerSpeed is across the view and negative for a finger moving left. With no speed, the page
  // depends on which side of half a page (160) the offset ends.
  const std::vector<Case> cases = {
      {0, 100, 0, 0},          // not far enough: back to the first page
      {0, 200, 0, 320},        // past half way
      {0, 60, -300, 320},      // a throw to the left turns the page
      {640, 600, 300, 320},    // a throw to the right turns it back
      {960, 1000, -300, 960},  // no page after the last
  };
  for (const auto& c : cases) {
    scroll->setContentOffset({c.from, 0});
    ASSERT_ACTS(ui::drag(*scroll, {c.to, 0}, {c.fingerSpeed, 0}));
    app.advance(milliseconds(300));
    EXPECT_EQ(scroll->contentOffset(), (Point{c.page, 0})) << c.from << " to " << c.to;
  }
  // The page formula screens use, at rest on the second page.
  scroll->setContentOffset({0, 0});
  ASSERT_ACTS(ui::drag(*scroll, {250, 0}));
  app.advance(milliseconds(300));
  const double w = scroll->frame().width();
  // At rest on 320: floor((320 − 160) / 320) + 1 = floor(0.5) + 1 = 1, the second page when
  // counting from 0.
  EXPECT_EQ(std::floor((scroll->contentOffset().x - w / 2) / w) + 1, 1);
}

TEST_F(ScrollViewTest, ZoomingScalesTheDelegatesViewWithinItsLimits) {
  auto image = std::make_shared<ui::ImageView>(Rect(0, 0, 160, 200));
  scroll->addSubview(image);
  scroll->setMaximumZoomScale(2);
  scroll->setMinimumZoomScale(0.5);
  scroll->setZoomScale(1.5);
  EXPECT_EQ(scroll->zoomScale(), 1) << "no zoom view: nothing zooms";

  recorder->zoomed = image;
  scroll->setZoomScale(4);
  // 4 is above the maximum of 2, so the scale is held at 2. The 160 × 200 image view becomes 320 ×
  // 400, and the content size follows it.
  EXPECT_EQ(scroll->zoomScale(), 2);
  EXPECT_EQ(image->frame(), Rect(0, 0, 320, 400));
  EXPECT_EQ(scroll->contentSize(), (ui::Size{320, 400}));

  // A 1 × 1 rectangle asks for more than the largest zoom: the largest, centred on it as far as the range lets.
  scroll->setZoomScale(1);
  // A 1-point rectangle asks for a scale far above the maximum, so the maximum is used. At 2 the
  // 320 × 400 content equals the bounds and has no room to move.
  scroll->zoomToRect({100, 150, 1, 1}, true);
  EXPECT_EQ(scroll->zoomScale(), 2);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0})) << "content no larger than the bounds stays at rest";
  scroll->setMaximumZoomScale(4);
  scroll->zoomToRect({100, 150, 1, 1}, true);
  EXPECT_EQ(image->frame().size, (ui::Size{640, 800}));
  // At scale 4 the rectangle's centre (100.5, 150.5) lies at (402, 602). Centring gives x = 402 −
  // 160 = 242, which is within the limit of 640 − 320 = 320. It gives y = 602 − 200 = 402, which
  // is held at 800 − 400 = 400.
  EXPECT_EQ(scroll->contentOffset(), (Point{402 - 160, 400})) << "centred across; held by the end of the content down";

  recorder->calls.clear();
  // A pinch to 0.1 is held at the minimum of 0.5, and the end-zoom call names the zoomed view.
  ASSERT_ACTS(ui::pinch(*scroll, 0.1));
  EXPECT_EQ(scroll->zoomScale(), 0.5);
  EXPECT_EQ(recorder->calls.back(), "end zoom view 0.500000");
}

TEST_F(ScrollViewTest, ScrollingARectIntoViewMovesAsLittleAsItCan) {
  // The rectangle ends at 550. The smallest move brings that bottom to the bottom of the 400-point
  // bounds, which gives an offset of 150.
  scroll->scrollRectToVisible({0, 500, 320, 50}, false);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 150}));
  // 200 to 250 already lies within the visible 150 to 550, so nothing moves.
  scroll->scrollRectToVisible({0, 200, 320, 50}, false);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 150}));
  // Showing 980 to 1080 would need an offset of 680, past the largest offset of 600.
  scroll->scrollRectToVisible({0, 980, 320, 100}, false);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 600})) << "held by the end of the content";
}

TEST_F(ScrollViewTest, DraggingIsObservedAtTheTouchAndAtTheReleaseBeforeTheContentMoves) {
  std::vector<std::string> seen;
  auto observation = scroll->observe(ui::ScrollProperty::Dragging, [&](ui::ScrollView& s) {
    seen.push_back(std::string(s.isDragging() ? "drag " : "release ") + ui::toString(s.contentOffset()));
  });
  // The touch is reported while the offset is still (0,0), before the first point at -40. The
  // release is reported while the offset is still -90, before the bounce.
  ASSERT_ACTS(ui::dragThrough(*scroll, {{0, -40}, {0, -90}}));
  EXPECT_EQ(seen, (std::vector<std::string>{"drag (0,0)", "release (0,-90)"}));
  EXPECT_EQ(recorder->calls.back(), "will decelerate");

  // With animations off the content jumps back at the release, so the release is the only moment an observer
  // sees where the finger left it; a change made then is where the content rests.
  seen.clear();
  auto widen = scroll->observe(ui::ScrollProperty::Dragging, [](ui::ScrollView& s) {
    if (!s.isDragging() && s.contentOffset().y < -70) {
      s.setContentInset({70, 0, 0, 0});
      s.setContentOffset({0, -70});
    }
  });
  // Lets the first bounce end before the next drag.
  app.advance(milliseconds(300));
  ui::View::setAnimationsEnabled(false);
  // With animations off there is no bounce. The inset and offset that the widen observer sets at
  // the release are final, and nothing decelerates.
  ASSERT_ACTS(ui::drag(*scroll, {0, -100}));
  ui::View::setAnimationsEnabled(true);
  EXPECT_EQ(seen, (std::vector<std::string>{"drag (0,0)", "release (0,-100)"}));
  EXPECT_EQ(scroll->contentOffset(), (Point{0, -70}));
  EXPECT_FALSE(scroll->isDecelerating());
}

TEST_F(ScrollViewTest, AssociatedObjectsAreKeptByKeyUntilReplacedOrTheScrollViewGoes) {
  auto first = std::make_shared<int>(1);
  std::weak_ptr<int> watch = first;
  // The scroll view holds a strong reference under the key, so the object outlives the test's own
  // pointer.
  scroll->setAssociatedObject("PullKit", first);
  first.reset();
  ASSERT_FALSE(watch.expired()) << "the scroll view keeps it";
  EXPECT_EQ(*std::static_pointer_cast<int>(scroll->associatedObject("PullKit")), 1);
  EXPECT_EQ(scroll->associatedObject("other"), nullptr);

  // Storing under the same key releases the previous object.
  scroll->setAssociatedObject("PullKit", std::make_shared<int>(2));
  EXPECT_TRUE(watch.expired()) << "replaced";
  EXPECT_EQ(*std::static_pointer_cast<int>(scroll->associatedObject("PullKit")), 2);
  // Storing nullptr clears the key.
  scroll->setAssociatedObject("PullKit", nullptr);
  EXPECT_EQ(scroll->associatedObject("PullKit"), nullptr);

  auto last = std::make_shared<int>(3);
  watch = last;
  scroll->setAssociatedObject("PullKit", std::move(last));
  // Both the window's subview link and the fixture's pointer are dropped, so the scroll view can
  // be destroyed and its stored objects with it.
  scroll->removeFromSuperview();
  scroll.reset();
  EXPECT_TRUE(watch.expired()) << "gone with the scroll view";
}

}  // namespace
