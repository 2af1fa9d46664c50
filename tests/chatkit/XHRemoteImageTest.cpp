/*
 * Exercises the remote-image functions that load a picture from an address into a view. The view's
 * loading state goes from None to Ready when it gets an address, then to Loading, and ends in
 * Loaded or Failed. The downloaded bytes go through XHCacheManager's shared disk and memory cache,
 * so later loads skip the network. The completion block runs on the download queue or on the
 * caching queue, not on the main thread, and the view itself is updated later on the main thread.
 * Gate holds the fake backend's replies to control timing and measure concurrency. Answer records
 * what each block received and which thread ran it. A last test checks the avatar shapes applied
 * by XHMessageAvatarFactory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "chatkit/XHCacheManager.h"
#include "chatkit/XHMessageAvatarFactory.h"
#include "chatkit/XHRemoteImage.h"
#include "platform/net/HttpErrorCodes.h"
#include "platform/runtime/Dispatch.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/ImageView.h"
#include "support/FakeBackend.h"
#include "support/TestPictures.h"
#include "support/TestProcess.h"

using namespace std::chrono_literals;
using velmo_test::FakeBackend;
using velmo_test::Reply;
namespace remote = xh_remote_image;

namespace {

// Holds the replies of a route until opened, and counts how many it held at once.
class Gate {
 public:
  velmo_test::Responder hold(std::string body) {
    // The responder runs on the backend's thread for each request to the route. It counts itself
    // as held, wakes waitForHeld, then blocks until open is called.
    return [this, body = std::move(body)](const velmo_test::RecordedRequest&) {
      std::unique_lock lock(mutex_);
      // The peak is updated on arrival. With three responders held at once, waiting_ reaches 3,
      // and so does peak_.
      peak_ = std::max(peak_, ++waiting_);
      changed_.notify_all();
      // Bounded only so that a broken test cannot hang the run; the test opens the gate.
      changed_.wait_for(lock, 20s, [this] { return open_; });
      // The count drops only after release, so peak_ measures how many requests were in flight
      // together.
      --waiting_;
      return velmo_test::pngReply(body);
    };
  }
  // open_ stays true once set. Every held responder returns, and later requests to a held route
  // pass straight through.
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  int peak() {
    std::lock_guard lock(mutex_);
    return peak_;
  }
  // The server records a request before its responder reaches the gate, so a test that counts what is held at
  // once waits for the responders themselves.
  bool waitForHeld(int count) {
    std::unique_lock lock(mutex_);
    // Returns false if fewer than count responders are held after 20 s, so the caller's ASSERT
    // fails rather than hanging.
    return changed_.wait_for(lock, 20s, [&] { return waiting_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int waiting_ = 0;
  int peak_ = 0;
};

// What a completion block was given, and where it ran.
struct Answer {
  // These are atomics because the block writes them on a background queue while the main thread
  // polls done inside runUntil.
  std::atomic<bool> done{false};
  std::atomic<bool> onMain{false};
  std::atomic<bool> onCachingQueue{false};
  std::atomic<bool> onDownloadQueue{false};
  std::mutex mutex;
  ui::ImagePtr image;
  std::string url;
  std::optional<platform::net::HttpError> error;

  remote::CompletionBlock block() {
    return [this](ui::ImagePtr i, const std::string& u, const std::optional<platform::net::HttpError>& e) {
      {
        std::lock_guard lock(mutex);
        image = std::move(i);
        url = u;
        error = e;
      }
      onMain = platform::dispatch::isMainThread();
      onCachingQueue = remote::cachingQueue().isCurrent();
      onDownloadQueue = remote::downloadQueue().isCurrent();
      // done is stored last, after the fields under the mutex are written. A thread that sees done
      // as true therefore also sees image, url and error.
      done = true;
    };
  }
};

class XHRemoteImageTest : public velmo_test::ProcessTest {
 protected:
  // The backend is the service, one of whose hosts the pictures come from.
  XHRemoteImageTest() { backend.serveTheServiceHosts(); }

  // Opens the gate so that any responder still held returns at once instead of waiting out its 20
  // s bound.
  void TearDown() override { gate.open(); }

  // Runs the main loop until the block has answered and everything it set off on the main thread has run.
  void await(Answer& answer) {
    // The block runs off the main thread before the view is updated. Draining the background work
    // and then the main loop ensures the view's image and state are final before the test inspects
    // them.
    ASSERT_TRUE(app.runUntil([&] { return answer.done.load(); }));
    app.process().waitForBackgroundWork();
    app.runUntilIdle();
  }
  // Returns whether the state was reached, but drains background and main work either way, so a
  // later check sees settled views.
  bool awaitState(const ui::View& view, long state) {
    const bool reached = app.runUntil([&] { return remote::loadingState(view) == state; });
    app.process().waitForBackgroundWork();
    app.runUntilIdle();
    return reached;
  }

  Gate gate;
  FakeBackend backend;
  // A 5 by 5 picture that no download produces, so a test can tell when the view still shows it.
  ui::ImagePtr placeholder = std::make_shared<const ui::Image>(ui::Bitmap(5, 5), 1);
};

TEST_F(XHRemoteImageTest, AViewGoesFromItsAddressThroughLoadingToLoadedAndThenLoadsFromTheCache) {
  backend.on("GET", "/avatar.png", velmo_test::pngReply(velmo_test::solidPng(30, 20)));
  const std::string url = backend.url("/avatar.png");
  auto view = std::make_shared<ui::ImageView>();
  // A fresh view has no address, so its state is None.
  EXPECT_EQ(remote::loadingState(*view), XHURLDownloadStateNone);

  remote::setUrl(*view, url);
  EXPECT_EQ(remote::url(*view), url);
  EXPECT_EQ(remote::loadingState(*view), XHURLDownloadStateReady);
  remote::setLoadingState(*view, XHURLDownloadStateFailed);
  remote::setUrl(*view, url);
  // setUrl moves the state to Ready only for a different address. Repeating the same address
  // leaves Failed in place.
  EXPECT_EQ(remote::loadingState(*view), XHURLDownloadStateFailed) << "the same address is not new";

  Answer downloaded;
  remote::setImageWithURL(*view, url, placeholder, false, downloaded.block());
  EXPECT_EQ(remote::loadingState(*view), XHURLDownloadStateLoading);
  // Loading and the placeholder are both set synchronously, before any download starts.
  EXPECT_EQ(view->image(), placeholder);
  await(downloaded);
  EXPECT_EQ(remote::loadingState(*view), XHURLDownloadStateLoaded);
  ASSERT_TRUE(view->image());
  EXPECT_EQ(view->image()->size(), (ui::Size{30, 20}));
  EXPECT_EQ(downloaded.url, url);
  EXPECT_FALSE(downloaded.error);
  EXPECT_FALSE(downloaded.onMain);
  // A downloaded picture reaches its block on the download queue.
  EXPECT_TRUE(downloaded.onDownloadQueue);
  // What came is on disk as it came and its picture in memory.
  EXPECT_EQ(XHCacheManager::manager().localCachedDataWithURL(url), velmo_test::solidPng(30, 20));
  // The memory cache holds the decoded picture, not the raw bytes that were written to disk.
  auto fromMemory = XHCacheManager::manager().dataWithURL(url, false);
  ASSERT_TRUE(fromMemory);
  EXPECT_TRUE(std::holds_alternative<ui::ImagePtr>(*fromMemory));

  // Loading again finds it in the cache, on the caching queue, without a request.
  auto other = std::make_shared<ui::Button>();
  Answer cached;
  remote::setImageWithURL(*other, url, nullptr, false, cached.block());
  await(cached);
  // Still one request: the second view's load was answered from the cache on the caching queue.
  EXPECT_EQ(backend.requestCount(), 1u);
  EXPECT_EQ(remote::loadingState(*other), XHURLDownloadStateLoaded);
  EXPECT_TRUE(cached.onCachingQueue);
  EXPECT_FALSE(cached.onMain);
  // On a Button the picture goes to the image for the Normal state.
  EXPECT_EQ(other->imageForState(ui::ControlState::Normal), cached.image);

  // Views made for an address load it at once when asked to, with or without a loading view.
  auto made = remote::imageViewWithURL<ui::ImageView>(url, true);
  EXPECT_EQ(remote::url(*made), url);
  ASSERT_TRUE(awaitState(*made, XHURLDownloadStateLoaded));
  EXPECT_TRUE(made->image());
  auto waiting = remote::indicatorImageViewWithURL<ui::ImageView>(url, false);
  // Created with false, the view gets its address and a loading view but stays Ready without
  // loading.
  EXPECT_EQ(remote::loadingState(*waiting), XHURLDownloadStateReady);
  EXPECT_TRUE(std::dynamic_pointer_cast<ui::ActivityIndicator>(remote::loadingView(*waiting)));

  // A plain view shows nothing, but its state and block behave the same.
  auto plain = std::make_shared<ui::View>();
  Answer plainAnswer;
  remote::setImageWithURL(*plain, url, nullptr, false, plainAnswer.block());
  await(plainAnswer);
  EXPECT_TRUE(plainAnswer.image);
  EXPECT_EQ(remote::loadingState(*plain), XHURLDownloadStateLoaded);
}

// A 404 reply fails the view, keeps the placeholder, caches nothing and reports the HTTP status.
// An HTML reply with a 200 status is cached and marks the view Loaded with no picture, yet it does
// not count as a cache hit, so the next load requests it again.
TEST_F(XHRemoteImageTest, FailuresAndRepliesThatAreNoPicture) {
  backend.on("GET", "/missing.png", Reply::text("not here", 404));
  backend.on("GET", "/page.png", Reply::text("<html>an error page</html>"));
  auto view = std::make_shared<ui::ImageView>();

  // A failed download keeps the placeholder and caches nothing.
  Answer failed;
  remote::setImageWithURL(*view, backend.url("/missing.png"), placeholder, false, failed.block());
  await(failed);
  EXPECT_EQ(remote::loadingState(*view), XHURLDownloadStateFailed);
  EXPECT_EQ(view->image(), placeholder);
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->httpStatus, 404);
  EXPECT_FALSE(XHCacheManager::manager().existsDataForURL(backend.url("/missing.png")));

  // A reply that is no picture is stored, counts as loaded and takes the placeholder away; the next load
  // finds no picture in it and asks again.
  Answer page;
  remote::setImageWithURL(*view, backend.url("/page.png"), placeholder, false, page.block());
  await(page);
  EXPECT_EQ(remote::loadingState(*view), XHURLDownloadStateLoaded);
  EXPECT_FALSE(view->image());
  EXPECT_FALSE(page.image);
  EXPECT_FALSE(page.error);
  EXPECT_TRUE(XHCacheManager::manager().existsDataForURL(backend.url("/page.png")));
  Answer again;
  remote::setImageWithURL(*view, backend.url("/page.png"), placeholder, false, again.block());
  await(again);
  EXPECT_EQ(backend.requestsTo("/page.png").size(), 2u);

  // No address: nothing to find or fetch, and no result ever matches, so the view stays loading.
  auto empty = std::make_shared<ui::ImageView>();
  Answer none;
  remote::setImageWithURL(*empty, "", placeholder, false, none.block());
  await(none);
  // With an empty address the block still gets an error, but no result matches the view's address,
  // so the state stays Loading and the placeholder stays.
  EXPECT_EQ(remote::loadingState(*empty), XHURLDownloadStateLoading);
  EXPECT_EQ(empty->image(), placeholder);
  EXPECT_TRUE(none.error);
}

// Addresses with a non-HTTP scheme or no host fail before any request is sent. Each one reports
// kInvalidRequest and stores nothing.
TEST_F(XHRemoteImageTest, HostileAddressesAndRepliesAreRefusedWithinBounds) {
  // Never fetched: no request leaves, the view fails and nothing is stored.
  for (const std::string& url :
       {std::string("file:///etc/passwd"), std::string("ftp://127.0.0.1/a.png"), std::string("javascript:alert(1)"),
        std::string("http:///a.png"), std::string("data:image/png;base64,iVBORw0KGgo=")}) {
    auto view = std::make_shared<ui::ImageView>();
    Answer answer;
    remote::setImageWithURL(*view, url, placeholder, false, answer.block());
    await(answer);
    EXPECT_EQ(remote::loadingState(*view), XHURLDownloadStateFailed) << url;
    ASSERT_TRUE(answer.error) << url;
    EXPECT_EQ(answer.error->code, platform::net::http_error::kInvalidRequest) << url;
    EXPECT_EQ(view->image(), placeholder) << url;
    EXPECT_FALSE(XHCacheManager::manager().existsDataForURL(url)) << url;
  }
  EXPECT_EQ(backend.requestCount(), 0u);

  // A body past the downloader's cap is dropped, not kept.
  backend.on("GET", "/huge.png", velmo_test::pngReply(std::string((size_t{10} << 20) + 1, 'x')));
  auto huge = std::make_shared<ui::ImageView>();
  Answer tooLarge;
  remote::setImageWithURL(*huge, backend.url("/huge.png"), placeholder, false, tooLarge.block());
  await(tooLarge);
  ASSERT_TRUE(tooLarge.error);
  EXPECT_EQ(tooLarge.error->code, platform::net::http_error::kDataLengthExceedsMaximum);
  EXPECT_EQ(remote::loadingState(*huge), XHURLDownloadStateFailed);
  EXPECT_FALSE(XHCacheManager::manager().existsDataForURL(backend.url("/huge.png")));

  // A small file of a picture wider than the pixel limits is not decoded.
  backend.on("GET", "/wide.png", velmo_test::pngReply(velmo_test::solidPng(9000, 1)));
  auto wide = std::make_shared<ui::ImageView>();
  Answer tooWide;
  remote::setImageWithURL(*wide, backend.url("/wide.png"), placeholder, false, tooWide.block());
  await(tooWide);
  EXPECT_FALSE(tooWide.image);
  EXPECT_FALSE(wide->image());
  EXPECT_FALSE(XHCacheManager::manager().imageWithURL(backend.url("/wide.png"), false));
}

TEST_F(XHRemoteImageTest, AResultForAnAddressTheViewNoLongerShowsIsCachedButNotShown) {
  backend.on("GET", "/old.png", gate.hold(velmo_test::solidPng(10, 10, ui::Color::redColor())));
  backend.on("GET", "/new.png", velmo_test::pngReply(velmo_test::solidPng(12, 12, ui::Color::blueColor())));
  auto cell = std::make_shared<ui::ImageView>();

  Answer old;
  remote::setImageWithURL(*cell, backend.url("/old.png"), placeholder, false, old.block());
  // Waiting for the old request to reach the backend ensures the first download is in flight
  // before the cell switches to the new address.
  ASSERT_TRUE(backend.waitForRequests(1));
  // The cell is reused for another row while the first download runs.
  Answer fresh;
  remote::setImageWithURL(*cell, backend.url("/new.png"), placeholder, false, fresh.block());
  await(fresh);
  ASSERT_TRUE(cell->image());
  EXPECT_EQ(cell->image()->size(), (ui::Size{12, 12}));

  gate.open();
  await(old);
  // A result for an address the cell no longer shows still goes to its own block and into the
  // cache. The cell keeps the newer picture, address and state.
  ASSERT_TRUE(old.image) << "the late picture still goes to its own block";
  EXPECT_EQ(old.image->size(), (ui::Size{10, 10}));
  EXPECT_EQ(cell->image()->size(), (ui::Size{12, 12}));
  EXPECT_EQ(remote::url(*cell), backend.url("/new.png"));
  EXPECT_EQ(remote::loadingState(*cell), XHURLDownloadStateLoaded);
  EXPECT_TRUE(XHCacheManager::manager().existsDataForURL(backend.url("/old.png")));
}

// The old picture is put straight into the memory cache and the load is started without a block.
// Waiting for background work lets the cache lookup finish and post the picture to the main
// thread. The address then changes before the main loop runs, and the posted picture is dropped
// because the address no longer matches. The new address has no route on the backend, so only the
// placeholder can show.
TEST_F(XHRemoteImageTest, AnAddressChangedAfterTheCacheAnsweredStillWinsOnTheMainThread) {
  const std::string oldURL = "https://img.example.com/old.png";
  XHCacheManager::manager().storeMemoryCacheWithImage(std::make_shared<const ui::Image>(ui::Bitmap(7, 7), 1), oldURL);
  auto cell = std::make_shared<ui::ImageView>();
  remote::setImageWithURL(*cell, oldURL, placeholder);
  // The cache has answered and the picture waits for the main thread; the row changes first.
  app.process().waitForBackgroundWork();
  remote::setImageWithURL(*cell, backend.url("/unanswered.png"), placeholder);
  app.runUntilIdle();
  EXPECT_EQ(cell->image(), placeholder);
}

// Five views start gated downloads. Three responders reach the gate, and all five operations sit
// on the download queue with three running. Once the gate opens, all five load, and at no point
// were more than three held together.
TEST_F(XHRemoteImageTest, NoMoreThanThreeDownloadsRunAtOnce) {
  constexpr int kViews = 5;
  std::vector<std::shared_ptr<ui::ImageView>> views;
  for (int i = 0; i < kViews; ++i) {
    const std::string path = "/held" + std::to_string(i) + ".png";
    backend.on("GET", path, gate.hold(velmo_test::solidPng(2, 2)));
    views.push_back(std::make_shared<ui::ImageView>());
    remote::setImageWithURL(*views.back(), backend.url(path));
  }
  ASSERT_TRUE(gate.waitForHeld(3));
  ASSERT_TRUE(app.runUntil([] { return remote::downloadQueue().operationCount() == kViews; }));
  // The test's count of three relies on kMaxConcurrentDownloads being the queue's limit.
  EXPECT_EQ(remote::downloadQueue().maxConcurrentOperationCount(), remote::kMaxConcurrentDownloads);
  EXPECT_EQ(remote::downloadQueue().runningOperationCount(), 3u);
  EXPECT_EQ(backend.requestCount(), 3u);

  gate.open();
  for (const auto& view : views) EXPECT_TRUE(awaitState(*view, XHURLDownloadStateLoaded));
  EXPECT_EQ(backend.requestCount(), size_t{kViews});
  EXPECT_EQ(gate.peak(), 3);
}

// A bubble with a spinner of its own, which the loading stops when it is done.
class SpinningBubble : public ui::ImageView, public XHActivityIndicatorOwner {
 public:
  SpinningBubble() : spinner_(std::make_shared<ui::ActivityIndicator>()) {}
  void build() {
    addSubview(spinner_);
    spinner_->startAnimating();
  }
  std::shared_ptr<ui::ActivityIndicator> activityIndicatorView() const override { return spinner_; }

 private:
  std::shared_ptr<ui::ActivityIndicator> spinner_;
};

TEST_F(XHRemoteImageTest, TheLoadingViewShowsWhileLoadingAndFadesAfterwards) {
  backend.on("GET", "/p.png", velmo_test::pngReply(velmo_test::solidPng(4, 4)));
  auto view = remote::indicatorImageView<ui::ImageView>();
  view->setFrame(ui::Rect{0, 0, 60, 40});
  // Replaces the loading view made by indicatorImageView, so only one subview remains. The new
  // view starts hidden at alpha 0, centred at half of 60 by 40.
  remote::setDefaultLoadingView(*view);
  auto loading = std::dynamic_pointer_cast<ui::ActivityIndicator>(remote::loadingView(*view));
  ASSERT_TRUE(loading);
  EXPECT_EQ(view->subviews().size(), 1u) << "the earlier loading view was taken away";
  EXPECT_EQ(loading->alpha(), 0);
  EXPECT_EQ(loading->center(), (ui::Point{30, 20}));

  Answer answer;
  remote::setImageWithURL(*view, backend.url("/p.png"), placeholder, true, answer.block());
  auto spinner = remote::activityIndicatorView(*view);
  ASSERT_TRUE(spinner);
  // A 35 by 35 spinner centred in 60 by 40: (60 − 35) / 2 = 12.5 and (40 − 35) / 2 = 2.5.
  EXPECT_EQ(spinner->frame(), (ui::Rect{12.5, 2.5, 35, 35}));
  EXPECT_TRUE(spinner->isAnimating());
  app.runUntilIdle();
  // The loading view's fade-in is applied on the main loop, so its alpha reaches 1 only after the
  // loop runs.
  EXPECT_EQ(loading->alpha(), 1);
  EXPECT_TRUE(loading->isAnimating());

  await(answer);
  EXPECT_FALSE(spinner->isAnimating());
  EXPECT_FALSE(spinner->superview());
  // The fade-out is animated. After 300 ms the presented alpha is 0 and the loading view has
  // stopped animating.
  app.advance(300ms);
  EXPECT_EQ(loading->presentationAlpha(), 0);
  EXPECT_FALSE(loading->isAnimating());

  auto bubble = std::make_shared<SpinningBubble>();
  bubble->build();
  Answer bubbleAnswer;
  remote::setImageWithURL(*bubble, backend.url("/p.png"), nullptr, false, bubbleAnswer.block());
  await(bubbleAnswer);
  EXPECT_FALSE(bubble->activityIndicatorView()->isAnimating());
  EXPECT_FALSE(bubble->activityIndicatorView()->superview());
}

// A Round avatar is shaped on both the downloaded load and the load from memory: a transparent
// corner and a red centre. The cache keeps the unshaped square, whose corner is still red, and
// only one request is made.
TEST_F(XHRemoteImageTest, AvatarsAreShapedOnEveryLoadWhileTheCacheKeepsThemSquare) {
  backend.on("GET", "/face.png", velmo_test::pngReply(velmo_test::solidPng(40, 40)));
  const std::string url = backend.url("/face.png");
  auto avatar = std::make_shared<ui::Button>();
  remote::setMessageAvatarType(*avatar, XHMessageAvatarTypeRound);
  EXPECT_EQ(remote::messageAvatarType(*avatar), XHMessageAvatarTypeRound);

  for (int load = 0; load < 2; ++load) {  // downloaded, then from memory
    Answer answer;
    remote::setImageWithURL(*avatar, url, placeholder, false, answer.block());
    await(answer);
    ui::ImagePtr shown = avatar->imageForState(ui::ControlState::Normal);
    ASSERT_TRUE(shown) << load;
    EXPECT_EQ(shown->colorAtPoint({0, 0}).alpha, 0) << load;
    EXPECT_EQ(shown->colorAtPoint({20, 20}), ui::Color::redColor()) << load;
    EXPECT_EQ(shown->colorAtPoint({2, 20}), ui::Color::redColor()) << "a radius of 8, not a circle";
  }
  EXPECT_EQ(backend.requestCount(), 1u);
  ui::ImagePtr kept = XHCacheManager::manager().imageWithURL(url, false);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->colorAtPoint({0, 0}), ui::Color::redColor());
}

TEST(XHMessageAvatarFactoryTest, ShapesBySquareRoundCircleAndTheDefault) {
  ui::Bitmap bitmap(40, 40);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) bitmap.setColorAt(x, y, ui::Color::redColor());
  }
  auto square = std::make_shared<const ui::Image>(bitmap, 1);
  struct Case {
    long type;
    double alphaAtCorner;  // (0, 0)
    // (1, 9) lies below an 8-pixel corner arc, since 9 > 8. From the circle's centre (20, 20) it
    // lies about 21.9 away, since √(19² + 11²) = √482, which is outside the radius of 20.
    double alphaNearEdge;  // (1, 9): inside corners of 8, outside a circle's
  };
  // Type 0 leaves the picture untouched. Type 1 rounds the corners, and type 2 cuts a circle. Type
  // 7, an unlisted value, is shaped like type 1.
  for (const Case& c : {Case{0, 1, 1}, Case{1, 0, 1}, Case{2, 0, 0}, Case{7, 0, 1}}) {
    ui::ImagePtr shaped = XHMessageAvatarFactory::avatarImageNamed(square, c.type);
    ASSERT_TRUE(shaped) << c.type;
    EXPECT_EQ(shaped->size(), (ui::Size{40, 40})) << c.type;
    EXPECT_EQ(shaped->colorAtPoint({0, 0}).alpha, c.alphaAtCorner) << c.type;
    EXPECT_EQ(shaped->colorAtPoint({1, 9}).alpha, c.alphaNearEdge) << c.type;
    EXPECT_EQ(shaped->colorAtPoint({20, 20}), ui::Color::redColor()) << c.type;
  }
  // Type 0 returns the very same image object, not a copy.
  EXPECT_EQ(XHMessageAvatarFactory::avatarImageNamed(square, 0), square);
  EXPECT_FALSE(XHMessageAvatarFactory::avatarImageNamed(nullptr, 1));
}

}  // namespace
