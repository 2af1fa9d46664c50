// The photo and location helpers behind the multimedia menu: what reaches the block after a pick, a cancel or
// a missing camera, and what a position fix turns into with and without a known place or permission.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chatkit/XHLocationHelper.h"
#include "chatkit/XHPhotographyHelper.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/location/MapEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/ImageCodec.h"
#include "support/UiTest.h"

using namespace std::chrono_literals;

namespace {

// One call of the photography helper's block. The newer picker callback leaves image empty and
// fills info. The older callback fills both. An unavailable source leaves both empty.
struct Delivery {
  ui::ImagePtr image;
  std::optional<ui::ImagePickerInfo> info;
};

// Each test gets a fresh helper and a screen installed as the window's root, so the helper has a
// controller to present the picker on. The constructor writes a 12 by 8 PNG into the app container
// and makes it the device's only library photo, so both picking by path and picking library photo
// 0 find a real file.
class XHPhotographyHelperTest : public velmo_test::UiTest {
 protected:
  XHPhotographyHelperTest() {
    screen = std::make_shared<ui::ViewController>();
    window->setRootViewController(screen);
    // Lets the root controller settle in the window before any test asks the helper to present on
    // it.
    app.runUntilIdle();
    ui::Bitmap bitmap(12, 8);
    const auto png = ui::pngRepresentation(ui::Image(std::move(bitmap), 1));
    photo = (app.container() / "photo.png").string();
    // Checks both the encoding and the write, so a broken setup fails here rather than as an empty
    // delivery later.
    EXPECT_TRUE(png && platform::fs::writeFileAtomically(photo, *png));
    // With this single entry, pickLibraryPhoto(0) in the cancel test resolves to the file just
    // written.
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) { p.photos = {photo}; });
  }

  // The block holds the vector by reference. The helper keeps the block after the call, so the
  // vector must outlive every pick that could still reach it.
  XHPhotographyHelper::DidFinishTakeMediaCompled recordInto(std::vector<Delivery>& into) {
    return [&into](const ui::ImagePtr& image, const std::optional<ui::ImagePickerInfo>& info) {
      into.push_back({image, info});
    };
  }

  // Null when nothing is presented or when the presented controller is not an image picker.
  std::shared_ptr<ui::ImagePickerController> shownPicker() {
    return std::dynamic_pointer_cast<ui::ImagePickerController>(screen->presentedViewController());
  }

  std::shared_ptr<ui::ViewController> screen;
  std::string photo;
  std::shared_ptr<XHPhotographyHelper> helper = XHPhotographyHelper::create();
};

// Both the camera and the saved-photos source are checked, and the saved-photos source opens as a
// photo-library picker. The status bar is reset to Default on each pass, so LightContent at the
// end can only come from that pass's dismissal.
TEST_F(XHPhotographyHelperTest, APickReachesTheBlockAsInformationThenThePickerGoesAndTheStatusBarIsLight) {
  struct Case {
    long source;
    ui::ImagePickerSourceType expected;
  };
  for (const Case c : {Case{XHPhotographyHelper::kSourcePhotoLibrary, ui::ImagePickerSourceType::PhotoLibrary},
                       Case{XHPhotographyHelper::kSourceCamera, ui::ImagePickerSourceType::Camera},
                       Case{XHPhotographyHelper::kSourceSavedPhotosAlbum, ui::ImagePickerSourceType::PhotoLibrary}}) {
    SCOPED_TRACE(c.source);
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::Default);
    std::vector<Delivery> delivered;
    helper->showOnPickerViewControllerSourceType(c.source, screen, recordInto(delivered));
    app.runUntilIdle();
    auto picker = shownPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), c.expected);
    EXPECT_TRUE(helper->isWaitingForMedia());
    // The pick reaches the block synchronously, so the delivery is counted with no run of the main
    // loop.
    ASSERT_EQ(picker->pickImageAtPath(photo), ui::ImagePickError::None);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_FALSE(delivered[0].image) << "the media callback hands over information only";
    ASSERT_TRUE(delivered[0].info && delivered[0].info->originalImage);
    // 12 is the width of the fixture's bitmap, which shows the picked file itself came through.
    EXPECT_EQ(delivered[0].info->originalImage->pixelWidth(), 12);
    // The dismissal is animated, so the picker is gone and the helper stops waiting only after
    // time has passed.
    app.advance(1s);
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_FALSE(helper->isWaitingForMedia());
    EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBarStyle::LightContent);
  }
}

// Cancelling calls no block, and the helper can still show the picker again. The second show's
// pick arrives in the same vector, which is still empty from the cancel.
TEST_F(XHPhotographyHelperTest, CancelCallsNoBlockAndLeavesTheHelperReady) {
  std::vector<Delivery> delivered;
  helper->showOnPickerViewControllerSourceType(XHPhotographyHelper::kSourcePhotoLibrary, screen, recordInto(delivered));
  app.runUntilIdle();
  ASSERT_TRUE(shownPicker());
  shownPicker()->cancel();
  app.advance(1s);
  EXPECT_TRUE(delivered.empty());
  EXPECT_FALSE(screen->presentedViewController());
  EXPECT_FALSE(helper->isWaitingForMedia());

  helper->showOnPickerViewControllerSourceType(XHPhotographyHelper::kSourcePhotoLibrary, screen, recordInto(delivered));
  app.runUntilIdle();
  ASSERT_TRUE(shownPicker());
  ASSERT_EQ(shownPicker()->pickLibraryPhoto(0), ui::ImagePickError::None);
  EXPECT_EQ(delivered.size(), 1u);
}

// The first picker is still presented when show is called again, yet its pick goes only to the
// second block. The helper keeps one block, and each show overwrites it.
TEST_F(XHPhotographyHelperTest, ASecondShowReplacesTheKeptBlock) {
  std::vector<Delivery> first, second;
  helper->showOnPickerViewControllerSourceType(XHPhotographyHelper::kSourcePhotoLibrary, screen, recordInto(first));
  app.runUntilIdle();
  // The picker is captured before the second show, so the pick below goes through the first picker
  // object.
  auto picker = shownPicker();
  helper->showOnPickerViewControllerSourceType(XHPhotographyHelper::kSourcePhotoLibrary, screen, recordInto(second));
  app.runUntilIdle();
  ASSERT_TRUE(picker);
  ASSERT_EQ(picker->pickImageAtPath(photo), ui::ImagePickError::None);
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second.size(), 1u);
}

// The device reports no camera. The source values -1 and 3 are handled like the missing camera
// here.
TEST_F(XHPhotographyHelperTest, AnUnavailableSourceCallsTheBlockAtOnceWithNothingAndShowsNothing) {
  platform::Device::current().updateProfile([](platform::DeviceProfile& p) { p.hasCamera = false; });
  for (const long source : {XHPhotographyHelper::kSourceCamera, -1L, 3L}) {
    SCOPED_TRACE(source);
    std::vector<Delivery> delivered;
    helper->showOnPickerViewControllerSourceType(source, screen, recordInto(delivered));
    // The empty delivery happens inside the show call itself, before the main loop runs.
    ASSERT_EQ(delivered.size(), 1u) << "before anything is shown";
    EXPECT_FALSE(delivered[0].image);
    EXPECT_FALSE(delivered[0].info);
    app.runUntilIdle();
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_FALSE(helper->isWaitingForMedia());
  }
}

// Calls the older delegate method directly. The picture passed in comes back as the same pointer
// in image, unlike the newer path, which leaves image empty.
TEST_F(XHPhotographyHelperTest, TheOlderCallbackHandsOverThePictureToo) {
  std::vector<Delivery> delivered;
  helper->showOnPickerViewControllerSourceType(XHPhotographyHelper::kSourcePhotoLibrary, screen, recordInto(delivered));
  app.runUntilIdle();
  auto picker = shownPicker();
  ASSERT_TRUE(picker);
  const auto picture = std::make_shared<ui::Image>(ui::Bitmap(4, 4), 1);
  ui::ImagePickerInfo info;
  info.originalImage = picture;
  helper->imagePickerControllerDidFinishPickingImageWithEditingInfo(*picker, picture, info);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].image, picture);
  app.advance(1s);
  EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(XHPhotographyHelperTest, TheCameraTakesMoviesWhoseFileComesInTheInformation) {
  const auto movie = app.container() / "clip.mov";
  ASSERT_TRUE(platform::fs::writeFileAtomically(movie, "movie"));
  std::vector<Delivery> delivered;
  helper->showOnPickerViewControllerSourceType(XHPhotographyHelper::kSourcePhotoLibrary, screen, recordInto(delivered));
  app.runUntilIdle();
  ASSERT_TRUE(shownPicker());
  // A library picker refuses a movie with NotAllowed. The cancel and advance that follow clear it
  // away so the camera picker can be shown.
  EXPECT_EQ(shownPicker()->pickMovieAtPath(movie.string()), ui::ImagePickError::NotAllowed) << "the library: photos";
  shownPicker()->cancel();
  app.advance(1s);

  helper->showOnPickerViewControllerSourceType(XHPhotographyHelper::kSourceCamera, screen, recordInto(delivered));
  app.runUntilIdle();
  ASSERT_TRUE(shownPicker());
  ASSERT_EQ(shownPicker()->pickMovieAtPath(movie.string()), ui::ImagePickError::None);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_FALSE(delivered[0].image);
  ASSERT_TRUE(delivered[0].info);
  // A camera movie arrives as information only: the media type is movie, and mediaURL is the path
  // of the picked file.
  EXPECT_EQ(delivered[0].info->mediaType, ui::ImagePickerController::kMediaTypeMovie);
  EXPECT_EQ(delivered[0].info->mediaURL, movie.string());
  app.advance(1s);
  EXPECT_FALSE(screen->presentedViewController());
}

// The device is placed at a fixed coordinate. A fix arrives 1 s after a request, and reverse
// geocoding answers 200 ms after that, from a single known place just beside the position.
class XHLocationHelperTest : public velmo_test::ProcessTest {
 protected:
  XHLocationHelperTest() {
    platform::Device::current().updateProfile([](platform::DeviceProfile& p) {
      p.location.position = platform::GeoCoordinate{22.5432, 114.0580};
      p.location.fixDelay = 1s;
      p.location.geocodeDelay = 200ms;
      // The first string of the place is what the tests read back as place.address.
      p.location.places = {{{22.5431, 114.0579}, "福田区深南大道1号", "广东省", "深圳市", "福田区", "深南大道", "1号"}};
    });
    // The map engine is started before any helper is made, because the helpers' requests go
    // through it.
    EXPECT_TRUE(platform::location::MapEngine::shared().start("key"));
  }
  // Changes only the location part of the device profile, leaving the rest as set in the
  // constructor.
  void facts(const std::function<void(platform::LocationFacts&)>& change) {
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) { change(p.location); });
  }
  XHLocationHelper::DidGetGeolocationsCompledBlock recordInto(std::vector<XHLocationHelper::Places>& into) {
    return [&into](const XHLocationHelper::Places& places) { into.push_back(places); };
  }
};

// Each case follows the same timeline. The fix comes at 1 s and stops updating. The geocoder
// answers at 1.2 s with one list of places. A further hour brings no second answer. The far-off
// position (40, 100) and a nonzero geocode error both end in an empty list, not in silence.
TEST_F(XHLocationHelperTest, AFixBecomesTheGeocodedPlacesOrNoneAndUpdatingStops) {
  struct Case {
    std::string name;
    platform::GeoCoordinate position;
    int geocodeError;
    std::vector<std::string> addresses;
  };
  const std::vector<Case> cases = {
      {"a known place", {22.5432, 114.0580}, 0, {"福田区深南大道1号"}},
      {"nowhere known", {40, 100}, 0, {}},
      {"a geocoding error", {22.5432, 114.0580}, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    facts([&](auto& f) {
      f.position = c.position;
      // A geocodeError of 0 in the table means no error, so it becomes nullopt rather than an
      // error code of 0.
      f.geocodeError = c.geocodeError ? std::optional<int>(c.geocodeError) : std::nullopt;
    });
    // A new helper on each pass, so no block or location state carries over between cases.
    XHLocationHelper helper;
    std::vector<XHLocationHelper::Places> answers;
    helper.getCurrentGeolocationsCompled(recordInto(answers));
    EXPECT_TRUE(helper.locationManager().isLocating());
    app.advance(1s);
    EXPECT_FALSE(helper.locationManager().isLocating()) << "the first fix ends updating";
    EXPECT_TRUE(answers.empty()) << "not before the geocoder answers";
    app.advance(200ms);
    ASSERT_EQ(answers.size(), 1u);
    std::vector<std::string> addresses;
    for (const auto& place : answers[0]) addresses.push_back(place.address);
    EXPECT_EQ(addresses, c.addresses);
    app.advance(1h);
    EXPECT_EQ(answers.size(), 1u);
  }
}

// Refused permission, disabled services and a missing position each end with no call of the block,
// even after an hour. They also leave the location manager stopped.
TEST_F(XHLocationHelperTest, ARefusedOrFailedFixEndsQuietly) {
  for (const auto& refuse : std::vector<std::function<void(platform::LocationFacts&)>>{
           [](auto& f) { f.authorization = platform::LocationAuthorization::Denied; },
           [](auto& f) { f.servicesEnabled = false; }, [](auto& f) { f.position.reset(); }}) {
    facts(refuse);
    XHLocationHelper helper;
    std::vector<XHLocationHelper::Places> answers;
    helper.getCurrentGeolocationsCompled(recordInto(answers));
    app.advance(1h);
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(helper.locationManager().isLocating());
  }
}

TEST_F(XHLocationHelperTest, ASecondRequestReplacesTheFirstBlockAndAReleasedHelperHearsNothing) {
  XHLocationHelper helper;
  std::vector<XHLocationHelper::Places> first, second;
  // Both requests are made before the first fix. Only the second block is called, and only once.
  helper.getCurrentGeolocationsCompled(recordInto(first));
  helper.getCurrentGeolocationsCompled(recordInto(second));
  app.advance(2s);
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second.size(), 1u);

  std::vector<XHLocationHelper::Places> late;
  {
    // This helper is destroyed after its fix but before the geocoder's 200 ms reply. The late
    // reply reaches no block.
    XHLocationHelper gone;
    gone.getCurrentGeolocationsCompled(recordInto(late));
    app.advance(1s);  // fixed, the geocoder still on its way
  }
  app.advance(1h);
  EXPECT_TRUE(late.empty());
}

}  // namespace
