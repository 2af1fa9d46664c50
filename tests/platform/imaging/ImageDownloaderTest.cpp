/*
 * Tests the image downloader against a fake backend. A picture first comes from the server, then
 * from memory, then from disk, and each answer is tagged with its cache type. Addresses outside
 * the service hosts, refused schemes and bad replies fail with coded errors and cache nothing.
 * Decoded pixels are shared between downloaders, and the memory cache keeps only the most recently
 * used pictures within its bounds. An image view shows only the picture of the address it was
 * given last. Every load goes through the fixture's load helper, which runs the app loop until the
 * completion fires.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/fs/FileManager.h"
#include "platform/imaging/ImageCache.h"
#include "platform/imaging/ImageDownloader.h"
#include "platform/imaging/SharedDecoder.h"
#include "platform/imaging/WebImage.h"
#include "platform/ui/ImageCodec.h"
#include "support/FakeBackend.h"
#include "support/TestPictures.h"
#include "support/TestProcess.h"

namespace {

using platform::imaging::ImageCache;
using platform::imaging::ImageCacheType;
using platform::imaging::ImageDownloader;
using platform::imaging::ImageLoadError;
using velmo_test::FakeBackend;
using velmo_test::Reply;

// What one load answered, and whether it answered within the call.
struct Outcome {
  // Set once the completion has run; the load helper waits on it and checks it stays false until
  // then.
  bool done = false;
  // True only when the completion ran before loadImage returned, which the tests expect only for
  // memory hits.
  bool withinCall = false;
  ui::ImagePtr image;
  std::optional<ImageLoadError> error;
  ImageCacheType type = ImageCacheType::None;
};

// Process-level fixture: the app, with its run loop, main thread and relaunch, comes from
// ProcessTest.
class ImageDownloaderTest : public velmo_test::ProcessTest {
 protected:
  // The backend is the service: its pictures come from one of its hosts.
  ImageDownloaderTest() { backend.serveTheServiceHosts(); }

  // inCall stays true for exactly the span of loadImage, so a completion run inside that call
  // records withinCall as true. The outcome lives in a shared_ptr because the callback keeps its
  // own copy of the pointer.
  Outcome load(ImageDownloader& downloader, const std::string& url) {
    auto outcome = std::make_shared<Outcome>();
    bool inCall = true;
    downloader.loadImage(
        url, [outcome, &inCall](ui::ImagePtr image, const std::optional<ImageLoadError>& error, ImageCacheType type) {
          // A second call would overwrite the first answer unnoticed, so it is reported as a
          // failure instead.
          EXPECT_FALSE(outcome->done) << "answered twice";
          *outcome = {true, inCall, std::move(image), error, type};
        });
    inCall = false;
    // Spins the app loop until the answer arrives; a load that never answers fails here, not with
    // a hang.
    EXPECT_TRUE(app.runUntil([&] { return outcome->done; }));
    return *outcome;
  }
  // Loads through the process-wide downloader, whose cache persists across loads within a test and
  // across a relaunch.
  Outcome load(const std::string& url) { return load(ImageDownloader::shared(), url); }

  // Answers only for the service hosts; any other FakeBackend, like phonesOwn below, is outside
  // them.
  FakeBackend backend;
};

// The first load reports None because the picture came from the network, not from a cache.
TEST_F(ImageDownloaderTest, APictureComesFromTheServerThenFromMemoryThenFromDisk) {
  backend.on("GET", "/logo.png", velmo_test::pngReply(velmo_test::solidPng(30, 20)));
  const std::string url = backend.url("/logo.png?size=big");

  Outcome first = load(url);
  ASSERT_TRUE(first.image) << (first.error ? first.error->description : "");
  EXPECT_EQ(first.image->size(), (ui::Size{30, 20}));
  EXPECT_EQ(first.type, ImageCacheType::None);
  EXPECT_FALSE(first.withinCall);
  EXPECT_EQ(backend.requestCount(), 1u);

  // The file lies under Library/Caches, named by a hash of the address alone.
  ImageCache& cache = ImageDownloader::shared().imageCache();
  const auto file = cache.cachePathForKey(url);
  EXPECT_EQ(file.parent_path(), platform::fs::cachesDirectory() / "WebImageCache");
  // 64 lowercase hex characters; the checks on this line and the next reject any other file name.
  EXPECT_EQ(file.filename().string().size(), 64u);
  EXPECT_EQ(file.filename().string().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(platform::fs::readFile(file), velmo_test::solidPng(30, 20));
  // The query string is part of the key: "/logo.png?size=big" and "/logo.png" map to different
  // files.
  EXPECT_NE(cache.cachePathForKey(url), cache.cachePathForKey(backend.url("/logo.png")));

  Outcome fromMemory = load(url);
  EXPECT_TRUE(fromMemory.withinCall);
  EXPECT_EQ(fromMemory.type, ImageCacheType::Memory);
  EXPECT_EQ(fromMemory.image, first.image);

  // Emptying memory only forces the next load down to the disk, and a disk hit is still answered
  // after the call.
  cache.clearMemory();
  Outcome fromDisk = load(url);
  ASSERT_TRUE(fromDisk.image);
  EXPECT_EQ(fromDisk.type, ImageCacheType::Disk);
  EXPECT_FALSE(fromDisk.withinCall);
  EXPECT_EQ(fromDisk.image->size(), (ui::Size{30, 20}));
  EXPECT_EQ(backend.requestCount(), 1u) << "neither cache went to the server";

  // The disk outlives the Process: the app launched again shows the picture without the network.
  app.relaunch();
  // After the relaunch memory is empty, so the disk answers and the request count stays at 1.
  EXPECT_EQ(load(url).type, ImageCacheType::Disk);
  EXPECT_EQ(backend.requestCount(), 1u);
}

TEST_F(ImageDownloaderTest, ADamagedCacheFileIsDroppedAndThePictureFetchedAgain) {
  backend.on("GET", "/a.png", velmo_test::pngReply(velmo_test::solidPng(4, 4)));
  const std::string url = backend.url("/a.png");
  // Seeds the disk slot with undecodable bytes. The load must then ignore them, fetch, report
  // None, and overwrite the file with the real PNG.
  ASSERT_TRUE(platform::fs::writeFileAtomically(ImageDownloader::shared().imageCache().cachePathForKey(url), "junk"));
  Outcome outcome = load(url);
  ASSERT_TRUE(outcome.image);
  EXPECT_EQ(outcome.type, ImageCacheType::None);
  EXPECT_EQ(backend.requestCount(), 1u);
  EXPECT_EQ(ImageDownloader::shared().imageCache().diskDataForKey(url), velmo_test::solidPng(4, 4));
}

// Another server of this phone's own loopback is no source of pictures, whoever names it; and a small file that
// claims 128 MB of pixels is refused from its header, its pixels never made.
TEST_F(ImageDownloaderTest, PicturesComeFromTheServiceOrThePublicAndABombIsNeverDecoded) {
  // A second fake server that is not one of the service hosts. The load is refused before any
  // request, so its count stays 0.
  FakeBackend phonesOwn;
  phonesOwn.on("GET", "/avatar.png", velmo_test::pngReply(velmo_test::solidPng(8, 8)));
  backend.on("GET", "/bomb.png", velmo_test::pngReply(velmo_test::pngBomb(8192, 4096)));
  backend.on("GET", "/photo.png", velmo_test::pngReply(velmo_test::solidPng(40, 30)));
  // Baseline for the shared decode counter. Across the avatar, the bomb and two loads of the
  // photo, it must rise by exactly one.
  const size_t decodedBefore = platform::imaging::sharedDecodeCount();

  const Outcome own = load(phonesOwn.url("/avatar.png"));
  EXPECT_FALSE(own.image);
  ASSERT_TRUE(own.error);
  EXPECT_EQ(own.error->code, ImageLoadError::Code::Network);
  EXPECT_EQ(phonesOwn.requestCount(), 0u);

  const Outcome bomb = load(backend.url("/bomb.png"));
  ASSERT_TRUE(bomb.error);
  EXPECT_EQ(bomb.error->code, ImageLoadError::Code::CannotDecode);
  // Two downloaders over caches of their own: the second gets the first's pixels, not a copy.
  const Outcome photo = load(backend.url("/photo.png"));
  // An empty options object gives default limits; the cache folder is separate, so the photo is
  // not on this downloader's disk.
  ImageDownloader other(std::make_shared<ImageCache>(platform::fs::cachesDirectory() / "other"), {});
  const Outcome again = load(other, backend.url("/photo.png"));
  ASSERT_TRUE(photo.image);
  // Pointer equality: both downloaders hold the same image object.
  EXPECT_EQ(again.image, photo.image);
  EXPECT_EQ(platform::imaging::sharedDecodeCount() - decodedBefore, 1u);
}

TEST_F(ImageDownloaderTest, RefusedAddressesAndBadRepliesFailWithoutCachingAnything) {
  platform::imaging::ImageDownloaderOptions options;
  // The 5000-byte reply below exceeds 4096 and fails as TooLarge.
  options.maxBytes = 4096;
  // With these limits 101 by 10 is refused, while 100 by 50 (5000 pixels) loads at the end.
  // Likewise 80 by 80 (6400 pixels) is refused.
  options.decodeLimits = {100, 5000, 5000};
  ImageDownloader downloader(std::make_shared<ImageCache>(platform::fs::cachesDirectory() / "limited"), options);
  backend.on("GET", "/missing.png", Reply::text("no such picture", 404));
  backend.on("GET", "/text.png", velmo_test::pngReply("<html>not a picture</html>"));
  backend.on("GET", "/huge-file.png", velmo_test::pngReply(std::string(5000, 'x')));
  backend.on("GET", "/too-wide.png", velmo_test::pngReply(velmo_test::solidPng(101, 10)));
  backend.on("GET", "/too-many-pixels.png", velmo_test::pngReply(velmo_test::solidPng(80, 80)));
  backend.on("GET", "/cut.png", velmo_test::pngReply(velmo_test::solidPng(10, 10).substr(0, 40)));

  struct Case {
    std::string url;
    ImageLoadError::Code code;
  };
  const Case cases[] = {
      {"ftp://127.0.0.1/a.png", ImageLoadError::Code::UnsupportedURL},
      {"file:///etc/passwd", ImageLoadError::Code::UnsupportedURL},
      {"data:image/png;base64,iVBORw0KGgo=", ImageLoadError::Code::UnsupportedURL},
      {"javascript:alert(1)", ImageLoadError::Code::UnsupportedURL},
      {"http:///a.png", ImageLoadError::Code::UnsupportedURL},
      {"", ImageLoadError::Code::UnsupportedURL},
      {backend.url("/missing.png"), ImageLoadError::Code::Network},
      {backend.url("/huge-file.png"), ImageLoadError::Code::TooLarge},
      {backend.url("/text.png"), ImageLoadError::Code::CannotDecode},
      {backend.url("/cut.png"), ImageLoadError::Code::CannotDecode},
      {backend.url("/too-wide.png"), ImageLoadError::Code::CannotDecode},
      {backend.url("/too-many-pixels.png"), ImageLoadError::Code::CannotDecode},
  };
  for (const Case& c : cases) {
    Outcome outcome = load(downloader, c.url);
    EXPECT_EQ(outcome.image, nullptr) << c.url;
    ASSERT_TRUE(outcome.error) << c.url;
    EXPECT_EQ(outcome.error->code, c.code) << c.url;
    EXPECT_EQ(outcome.error->description.find("127.0.0.1"), std::string::npos);
    // Even refusals decided without a request are answered after the call returns.
    EXPECT_FALSE(outcome.withinCall) << c.url;
  }
  // Six refused addresses plus six fetched ones: only the latter reach the server.
  EXPECT_EQ(backend.requestCount(), 6u) << "refused addresses are never fetched";
  EXPECT_EQ(downloader.imageCache().memoryCount(), 0u);
  EXPECT_EQ(downloader.imageCache().getDiskCount(), 0u);

  // The same server's picture within the limits loads, in either letter case of the scheme.
  backend.on("GET", "/fits.png", velmo_test::pngReply(velmo_test::solidPng(100, 50)));
  std::string upper = backend.url("/fits.png");
  upper.replace(0, 4, "HTTP");
  EXPECT_TRUE(load(downloader, upper).image);
}

TEST_F(ImageDownloaderTest, ClearingTheDiskEmptiesTheFolderAndReportsOnTheMainThread) {
  // The prefix rule serves the same 8 by 8 PNG for /p1 and /p2.
  backend.onPrefix("GET", "/p", velmo_test::pngReply(velmo_test::solidPng(8, 8)));
  ASSERT_TRUE(load(backend.url("/p1")).image);
  ASSERT_TRUE(load(backend.url("/p2")).image);
  ImageCache& cache = ImageDownloader::shared().imageCache();
  EXPECT_EQ(cache.getDiskCount(), 2u);
  // The disk size counts the stored PNG bytes, here twice one file's length.
  EXPECT_EQ(cache.getSize(), 2 * velmo_test::solidPng(8, 8).size());

  bool cleared = false;
  cache.clearDisk([&] {
    EXPECT_TRUE(app.process().isMainThread());
    cleared = true;
  });
  ASSERT_TRUE(app.runUntil([&] { return cleared; }));
  EXPECT_EQ(cache.getSize(), 0u);
  EXPECT_EQ(cache.getDiskCount(), 0u);
  // The memory still holds /p1, so it is emptied too, or the next load would report Memory.
  cache.clearMemory();
  EXPECT_EQ(load(backend.url("/p1")).type, ImageCacheType::None) << "fetched again";
}

TEST_F(ImageDownloaderTest, TheMemoryKeepsTheMostRecentlyUsedPicturesWithinItsBounds) {
  // Bounds of two pictures and 4 * 100 bytes, which the comment below counts as 100 pixels.
  ImageCache cache(app.container() / "memory", {2, 4 * 100});
  auto picture = [](int side) { return std::make_shared<const ui::Image>(ui::Bitmap(side, side), 1); };
  cache.storeImageInMemory("a", picture(5));
  cache.storeImageInMemory("b", picture(5));
  // Reading "a" makes it the most recent, so storing "c" evicts "b" instead.
  ASSERT_TRUE(cache.imageFromMemoryCache("a"));  // now the most recent
  cache.storeImageInMemory("c", picture(5));
  EXPECT_TRUE(cache.imageFromMemoryCache("a"));
  EXPECT_FALSE(cache.imageFromMemoryCache("b"));
  EXPECT_TRUE(cache.imageFromMemoryCache("c"));

  // By bytes: 100 pixels in all. A picture over the bound alone is not kept; one that fits pushes out others.
  cache.storeImageInMemory("big", picture(11));
  // 11 by 11 is 121 pixels, over the 100 bound by itself, so it is not kept and the two kept
  // before stay.
  EXPECT_FALSE(cache.imageFromMemoryCache("big"));
  EXPECT_EQ(cache.memoryCount(), 2u);
  // 9 by 9 is 81 pixels; with "a" and "c" at 25 pixels each, 81 + 25 is still over 100, so both
  // go.
  cache.storeImageInMemory("large", picture(9));
  EXPECT_TRUE(cache.imageFromMemoryCache("large"));
  EXPECT_EQ(cache.memoryCount(), 1u);
}

TEST_F(ImageDownloaderTest, AnImageViewShowsThePlaceholderThenThePictureOfTheAddressItShowsLast) {
  backend.on(
      "GET", "/slow.png",
      velmo_test::pngReply(velmo_test::solidPng(10, 10, ui::Color::blueColor())).after(std::chrono::milliseconds(300)));
  backend.on("GET", "/fast.png", velmo_test::pngReply(velmo_test::solidPng(12, 12, ui::Color::greenColor())));
  backend.on("GET", "/gone.png", Reply::text("gone", 410));
  auto placeholder = std::make_shared<const ui::Image>(ui::Bitmap(2, 2), 1);
  auto view = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 40, 40));

  // A reused cell: the first row's slow picture must not land over the second row's.
  platform::imaging::setImageWithURL(*view, backend.url("/slow.png"), placeholder);
  EXPECT_EQ(view->image(), placeholder);
  int completions = 0;
  // Only this second call has a completion; the slow load it replaces must neither answer nor
  // paint.
  platform::imaging::setImageWithURL(*view, backend.url("/fast.png"), placeholder,
                                     [&](ui::ImagePtr image, const auto&, ImageCacheType) {
                                       ++completions;
                                       EXPECT_TRUE(image);
                                     });
  ASSERT_TRUE(app.runUntil([&] { return completions == 1; }));
  ASSERT_TRUE(view->image());
  EXPECT_EQ(view->image()->size(), (ui::Size{12, 12}));
  ASSERT_TRUE(backend.waitForRequests(2));
  // The slow reply has finished and been cached by now. runUntilIdle then drains any pending work
  // before the colour check, so a late paint of blue would be caught.
  ASSERT_TRUE(app.runUntil([&] { return ImageDownloader::shared().imageCache().memoryCount() == 2; }));
  app.runUntilIdle();
  EXPECT_EQ(view->image()->bitmap().colorAt(0, 0), ui::Color::greenColor());
  EXPECT_EQ(view->imageURL(), backend.url("/fast.png"));

  // A picture in memory shows within the call; a failed load leaves the placeholder.
  platform::imaging::setImageWithURL(*view, backend.url("/slow.png"), placeholder);
  // The slow picture is now in memory, so it shows before setImageWithURL returns, with no loop
  // run.
  EXPECT_EQ(view->image()->bitmap().colorAt(0, 0), ui::Color::blueColor());
  bool failed = false;
  platform::imaging::setImageWithURL(
      *view, backend.url("/gone.png"), placeholder,
      [&](ui::ImagePtr image, const std::optional<ImageLoadError>& error, auto) { failed = !image && error; });
  ASSERT_TRUE(app.runUntil([&] { return failed; }));
  // A 410 reply fails the load, and the placeholder set at the start of the call stays.
  EXPECT_EQ(view->image(), placeholder);

  // A view that has gone is left alone.
  bool answered = false;
  // The query makes this a new key, so it is fetched and a third picture lands in memory.
  platform::imaging::setImageWithURL(*view, backend.url("/fast.png?again"), nullptr,
                                     [&](auto, const auto&, auto) { answered = true; });
  // Drops the only owner of the view while the load is in flight; the test then expects the
  // completion never to run.
  view.reset();
  ASSERT_TRUE(app.runUntil([&] { return ImageDownloader::shared().imageCache().memoryCount() == 3; }));
  app.runUntilIdle();
  EXPECT_FALSE(answered);
}

}  // namespace
