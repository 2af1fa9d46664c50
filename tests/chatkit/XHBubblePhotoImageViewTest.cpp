// The photo bubble: the shape it cuts for either side, the thumbnail made for its laid-out width (also when
// the picture comes before the first layout), and results for an address it no longer shows.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chatkit/XHBubblePhotoImageView.h"
#include "chatkit/XHCacheManager.h"
#include "platform/ui/GraphicsContext.h"
#include "support/FakeBackend.h"
#include "support/TestPictures.h"
#include "support/UiTest.h"

namespace {

using ui::Color;

// Holds a route's reply until opened.
class PhotoBubbleGate {
 public:
  // Returns a responder that keeps its reply back until open() is called. The lambda captures
  // this, so the gate must still exist whenever the backend runs the route. It waits with a
  // predicate, so a wakeup before the flag is set goes back to waiting, and an open() that came
  // before the request lets the reply through at once.
  velmo_test::Responder hold(std::string body) {
    return [this, body = std::move(body)](const velmo_test::RecordedRequest&) {
      std::unique_lock lock(mutex_);
      // Bounded only so that a broken test cannot hang the run; the test opens the gate.
      opened_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
      return velmo_test::pngReply(body);
    };
  }
  // The flag is set under the mutex, so a waiting responder cannot miss it between checking the
  // flag and starting to wait. All waiters are then woken, because both views in the stale-address
  // test may be held on the same route.
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Makes a picture of one colour at scale 1, so its pixel size equals its point size.
ui::ImagePtr photoBubbleSolid(int width, int height, const Color& color) {
  ui::Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bitmap.setColorAt(x, y, color);
  }
  return std::make_shared<ui::Image>(bitmap, 1);
}

// Renders the view into a transparent context at scale 1, so a pixel coordinate is the same as a
// point in the view. Whatever the bubble shape leaves out stays clear, with alpha 0.
ui::ImagePtr photoBubbleDrawn(XHBubblePhotoImageView& view) {
  ui::GraphicsContext context(view.bounds().size, ui::Opacity::NotOpaque, 1);
  view.drawRect(context, view.bounds());
  return context.makeImage();
}

class XHBubblePhotoImageViewTest : public velmo_test::UiTest {
 protected:
  // Each view is added to the test window, so it takes part in layout like a real bubble. The
  // default frame is 120 × 120, which is the size the shape cases and the 240-pixel thumbnail
  // below are worked out for.
  std::shared_ptr<XHBubblePhotoImageView> photoView(ui::Rect frame = {0, 0, 120, 120}) {
    auto view = std::make_shared<XHBubblePhotoImageView>(frame);
    window->addSubview(view);
    return view;
  }
};

TEST_F(XHBubblePhotoImageViewTest, ThePictureIsCutToABubbleWithTheTailOnTheSendersSide) {
  struct Case {
    ui::Point point;
    bool sendingShows;
    bool receivingShows;
  };
  // Each point is checked on the 120 × 120 bubble for both sides. The tail tip sits at y 26, 2.5
  // points from the right edge when sending and from the left edge when receiving. The point 117.5
  // at y 40 is clear on both sides, so the tail does not run down the edge.
  const Case cases[] = {
      {{60, 60}, true, true},      {{60, 9}, true, true},     {{60, 7}, false, false},  // the top 8 below the edge
      {{60, 112}, true, true},     {{60, 114}, false, false},                           // the bottom 7 above it
      {{117.5, 26}, true, false},  {{2.5, 26}, false, true},                            // the tail's tip
      {{117.5, 40}, false, false}, {{4, 4}, false, false},    {{110, 110}, true, true},
  };
  for (auto side : {XHBubbleSide::Sending, XHBubbleSide::Receiving}) {
    auto view = photoView();
    // Both addresses are empty, so the picture is used as it is and nothing is loaded. The 30 × 60
    // picture is stretched to fill the bubble, which is why every shown point below is pure red.
    view->configureMessagePhoto(photoBubbleSolid(30, 60, Color::redColor()), "", "", side);
    EXPECT_EQ(view->activityIndicatorView(), nullptr) << "no address: no spinner";
    const auto drawn = photoBubbleDrawn(*view);
    for (const auto& c : cases) {
      const bool shows = side == XHBubbleSide::Sending ? c.sendingShows : c.receivingShows;
      const Color colour = drawn->colorAtPoint(c.point);
      // A threshold of one half counts antialiased edge pixels by the side they mostly fall on.
      EXPECT_EQ(colour.alpha > 0.5, shows) << "side " << static_cast<long>(side) << " at " << ui::toString(c.point);
      if (shows) {
        // Edges are antialiased; inside, the colour is the picture's, stretched over the whole bubble.
        EXPECT_EQ((std::vector<double>{colour.red, colour.green, colour.blue}), (std::vector<double>{1, 0, 0}));
      }
    }
  }
}

TEST_F(XHBubblePhotoImageViewTest, AThumbnailIsASquareCutFromTheMiddle) {
  // 40 × 20: red and blue bands of 10 at the ends of a green middle.
  ui::Bitmap bitmap(40, 20);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) {
      bitmap.setColorAt(x, y, x < 10 ? Color::redColor() : x >= 30 ? Color::blueColor() : Color::greenColor());
    }
  }
  // The source is 40 × 20, so its shorter side is 20 and the middle square runs from x 10 to x 30.
  // That square is all green, and it is scaled down to 10 × 10. Green at both opposite corners
  // shows that neither end band got in.
  auto thumbnail = XHBubblePhotoImageView::squareThumbnail(std::make_shared<ui::Image>(bitmap, 1), 10);
  ASSERT_NE(thumbnail, nullptr);
  EXPECT_EQ(thumbnail->pixelWidth(), 10);
  EXPECT_EQ(thumbnail->pixelHeight(), 10);
  EXPECT_EQ(thumbnail->colorAtPoint({0.5, 0.5}), Color::greenColor());
  EXPECT_EQ(thumbnail->colorAtPoint({9.5, 9.5}), Color::greenColor());
  // A missing picture or a zero size gives no thumbnail instead of an empty image.
  EXPECT_EQ(XHBubblePhotoImageView::squareThumbnail(nullptr, 10), nullptr);
  EXPECT_EQ(XHBubblePhotoImageView::squareThumbnail(thumbnail, 0), nullptr);
}

TEST_F(XHBubblePhotoImageViewTest, TheThumbnailReplacesTheLocalPictureAtTwiceTheViewsWidth) {
  velmo_test::FakeBackend backend;
  backend.serveTheServiceHosts();
  backend.on("GET", "/thumb.png", velmo_test::pngReply(velmo_test::solidPng(60, 30, Color::blueColor())));
  backend.on("GET", "/broken.png", velmo_test::Reply::text("no picture", 404));

  auto view = photoView();
  const auto local = photoBubbleSolid(4, 4, Color::redColor());
  view->configureMessagePhoto(local, backend.url("/thumb.png"), "", XHBubbleSide::Sending);
  EXPECT_EQ(view->messagePhoto(), local) << "the local picture shows at once";
  ASSERT_NE(view->activityIndicatorView(), nullptr);
  EXPECT_TRUE(view->activityIndicatorView()->isAnimating());
  // A frame of 120 × 120 puts the spinner's centre at half of each side: (60, 60).
  EXPECT_EQ(view->activityIndicatorView()->center(), (ui::Point{60, 60}));

  // The view is 120 points wide, so twice its width is 240. The 60 × 30 download is cut and scaled
  // to a 240 × 240 square, and the pixel at 120, 120 is its middle.
  ASSERT_TRUE(app.runUntil([&] { return view->messagePhoto() != local; }));
  EXPECT_EQ(view->messagePhoto()->pixelWidth(), 240);
  EXPECT_EQ(view->messagePhoto()->pixelHeight(), 240);
  EXPECT_EQ(view->messagePhoto()->colorAtPoint({120, 120}), Color::blueColor());
  EXPECT_FALSE(view->activityIndicatorView()->isAnimating());

  // A failed load keeps the local picture.
  view->configureMessagePhoto(local, backend.url("/broken.png"), "", XHBubbleSide::Sending);
  // Waiting for the request first means the spinner check on the next line is about this load and
  // not the earlier one.
  ASSERT_TRUE(app.runUntil([&] { return backend.requestsTo("/broken.png").size() == 1; }));
  ASSERT_TRUE(app.runUntil([&] { return !view->activityIndicatorView()->isAnimating(); }));
  // This drains any completion still queued, so the check after it would catch a late replacement
  // of the local picture.
  app.runUntilIdle();
  EXPECT_EQ(view->messagePhoto(), local);
}

TEST_F(XHBubblePhotoImageViewTest, APictureBeforeTheFirstLayoutWaitsForTheFrameWithoutHoldingAThread) {
  velmo_test::FakeBackend backend;
  backend.serveTheServiceHosts();
  backend.on("GET", "/early.png", velmo_test::pngReply(velmo_test::solidPng(8, 8, Color::greenColor())));
  backend.on("GET", "/other.png", velmo_test::pngReply(velmo_test::solidPng(8, 8, Color::blueColor())));

  // An empty frame has zero width, so no thumbnail size can be worked out yet. The view stores the
  // downloaded picture and waits for a frame.
  auto view = photoView({});
  view->configureMessagePhoto(nullptr, backend.url("/early.png"), "", XHBubbleSide::Receiving);
  ASSERT_TRUE(app.runUntil([&] { return view->isAwaitingFrame(); }));
  // The loader is free meanwhile: another view's picture comes through.
  auto other = photoView({0, 0, 50, 50});
  other->configureMessagePhoto(nullptr, backend.url("/other.png"), "", XHBubbleSide::Sending);
  // This view has a 50-point frame, so it is not waiting for layout. Its picture arriving while
  // the first view waits shows the load finished and did not keep a loader thread blocked.
  ASSERT_TRUE(app.runUntil([&] { return other->messagePhoto() != nullptr; }));
  EXPECT_EQ(view->messagePhoto(), nullptr);

  // Setting the frame clears the wait at once. The thumbnail is then made for the new width: 100
  // points gives 200 pixels.
  view->setFrame({0, 0, 100, 100});
  EXPECT_FALSE(view->isAwaitingFrame());
  ASSERT_TRUE(app.runUntil([&] { return view->messagePhoto() != nullptr; }));
  EXPECT_EQ(view->messagePhoto()->pixelWidth(), 200) << "made for the width it was laid out at";
  EXPECT_EQ(view->messagePhoto()->colorAtPoint({100, 100}), Color::greenColor());
}

TEST_F(XHBubblePhotoImageViewTest, AResultForAnEarlierAddressIsIgnored) {
  velmo_test::FakeBackend backend;
  backend.serveTheServiceHosts();
  PhotoBubbleGate gate;
  // The reply for the old address is held until gate.open(). That lets the view move to the new
  // address while the old load is still pending.
  backend.on("GET", "/old.png", gate.hold(velmo_test::solidPng(8, 8, Color::redColor())));
  backend.on("GET", "/new.png", velmo_test::pngReply(velmo_test::solidPng(8, 8, Color::blueColor())));

  auto view = photoView();
  view->configureMessagePhoto(nullptr, backend.url("/old.png"), "", XHBubbleSide::Sending);
  ASSERT_TRUE(app.runUntil([&] { return backend.requestsTo("/old.png").size() == 1; }));
  view->configureMessagePhoto(nullptr, backend.url("/new.png"), "", XHBubbleSide::Sending);
  ASSERT_TRUE(app.runUntil([&] { return view->messagePhoto() != nullptr; }));
  EXPECT_EQ(view->messagePhoto()->colorAtPoint({120, 120}), Color::blueColor());

  // Reused before the earlier picture arrived and the same before the first layout: still ignored.
  auto waiting = photoView({});
  waiting->configureMessagePhoto(nullptr, backend.url("/old.png"), "", XHBubbleSide::Sending);
  waiting->configureMessagePhoto(nullptr, "", "", XHBubbleSide::Sending);

  gate.open();
  // The old address may have been asked for by both views, so the test only needs at least one
  // request.
  ASSERT_TRUE(app.runUntil([&] { return backend.requestsTo("/old.png").size() >= 1; }));
  // The held reply reaches the cache and then the completion blocks; nothing of it may show.
  ASSERT_TRUE(app.runUntil([&] { return XHCacheManager::manager().existsDataForURL(backend.url("/old.png")); }));
  app.runUntilIdle();
  EXPECT_EQ(view->messagePhoto()->colorAtPoint({120, 120}), Color::blueColor());
  // A real frame would let a stored result go on to become a thumbnail. The view staying empty
  // shows that none was kept.
  waiting->setFrame({0, 0, 60, 60});
  app.runUntilIdle();
  EXPECT_FALSE(waiting->isAwaitingFrame());
  EXPECT_EQ(waiting->messagePhoto(), nullptr);
}

}  // namespace
