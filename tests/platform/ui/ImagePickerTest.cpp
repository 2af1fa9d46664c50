// The image picker as the screens use it: its sources follow the device profile, a pick hands the delegate the
// picture (square-cropped when editing is allowed), and what cannot be a picture is refused without a call.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/camera/Camera.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImagePickerViews.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "support/TestMovies.h"
#include "support/TestPictures.h"
#include "support/UiTest.h"

namespace {

using ui::ImagePickError;
using ui::ImagePickerSourceType;
using ui::Rect;

// Records what the picker hands its delegate so each test can check how many picks and cancels
// happened and what the last pick carried; image and info are overwritten by every pick, so a test
// reads them right after the pick it is checking.
struct PickerDelegate : ui::ImagePickerControllerDelegate {
  int picks = 0;
  int cancels = 0;
  ui::ImagePtr image;
  ui::ImagePickerInfo info;
  // Counts the pick, keeps the picture and its info, then dismisses the picker without animation;
  // the tests rely on this dismissal to find no presented controller afterwards, and a movie pick
  // arrives here too, with a null picture.
  void imagePickerControllerDidFinishPickingImage(ui::ImagePickerController& picker, const ui::ImagePtr& picked,
                                                  const ui::ImagePickerInfo& pickInfo) override {
    ++picks;
    image = picked;
    info = pickInfo;
    picker.dismissViewController(false);
  }
  // Counts the cancel, then runs the base class's handler, which the cancel tests expect to take
  // the picker off screen once the clock is advanced and the app has run until idle.
  void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override {
    ++cancels;
    ImagePickerControllerDelegate::imagePickerControllerDidCancel(picker);
  }
};

// Each test gets a fresh root screen in the window and one delegate shared by every picker it
// presents, so pick and cancel counts add up across pickers within a test;
// screen->presentedViewController() tells whether a picker is still showing.
class ImagePickerTest : public velmo_test::UiTest {
 protected:
  ImagePickerTest() {
    screen = std::make_shared<ui::ViewController>();
    window->setRootViewController(screen);
    // Lets the window settle with the root screen before any picker is presented over it.
    app.runUntilIdle();
    delegate = std::make_shared<PickerDelegate>();
  }

  // A picture file of that size in pixels: red on the left half, blue on the right.
  std::string pictureFile(const std::string& name, int width, int height) {
    // The boundary between red and blue falls at column width/2; for the 40-pixel-wide file that
    // is column 20, which the crop test relies on to find both colours inside the central square.
    ui::Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        bitmap.setColorAt(x, y, x < width / 2 ? ui::Color::redColor() : ui::Color::rgba(0, 0, 1));
    }
    // Encoded as PNG at scale 1, so the picture's pixel size is the size asked for; a failed
    // encode or write is recorded by the EXPECT, but the path is still returned and the later pick
    // fails instead.
    const auto png = ui::pngRepresentation(ui::Image(std::move(bitmap), 1));
    const auto path = app.container() / name;
    EXPECT_TRUE(png && platform::fs::writeFileAtomically(path, *png));
    return path.string();
  }

  // A picture file of one colour.
  std::string solidFile(const std::string& name, int width, int height, const ui::Color& colour) {
    const auto path = app.container() / name;
    EXPECT_TRUE(platform::fs::writeFileAtomically(path, velmo_test::solidPng(width, height, colour)));
    return path.string();
  }

  // The library's square that shows the file of that name; null when none does.
  static std::shared_ptr<ui::ImagePickerPhotoCell> tileOf(const std::string& name) {
    // Walks every photo cell found in the view tree and returns the first whose shown name
    // matches; names are file names without folders, so it is only reliable when no two library
    // entries share a name.
    for (const auto& cell : ui::findAll<ui::ImagePickerPhotoCell>()) {
      if (cell->visibleImageName() == name) return cell;
    }
    return nullptr;
  }

  // Presents a new picker over the fixture's screen without animation and runs the app until idle,
  // so its views exist before the test looks at them or picks.
  std::shared_ptr<ui::ImagePickerController> present(ImagePickerSourceType source, bool editing) {
    auto picker = std::make_shared<ui::ImagePickerController>();
    picker->setSourceType(source);
    picker->setAllowsEditing(editing);
    picker->setDelegate(delegate);
    screen->presentViewController(picker, false);
    app.runUntilIdle();
    return picker;
  }

  std::shared_ptr<ui::ViewController> screen;
  std::shared_ptr<PickerDelegate> delegate;
};

// The default profile has a camera and an empty library; a profile change is seen by the next
// static query, without any picker being shown.
TEST_F(ImagePickerTest, SourcesAndTheLibraryFollowTheDeviceProfile) {
  EXPECT_TRUE(ui::ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
  EXPECT_TRUE(ui::ImagePickerController::libraryPhotos().empty());
  platform::Device::current().updateProfile([](platform::DeviceProfile& p) {
    p.hasCamera = false;
    p.photos = {"/photos/one.jpg"};
  });
  EXPECT_FALSE(ui::ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
  EXPECT_TRUE(ui::ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary));
  EXPECT_EQ(ui::ImagePickerController::libraryPhotos(), std::vector<std::string>{"/photos/one.jpg"});
}

// Worked case: the 40×20 file's shorter side is 20, so the central square is 20 wide and starts at
// (40 − 20) / 2 = 10, giving cropRect (10, 0, 20, 20); without editing all 40 columns come back
// and no edited image is set.
TEST_F(ImagePickerTest, APickHandsOverThePictureCroppedToTheCentralSquareWhenEditing) {
  const std::string wide = pictureFile("wide.png", 40, 20);
  platform::Device::current().updateProfile([&](platform::DeviceProfile& p) { p.photos = {wide}; });
  struct Case {
    ImagePickerSourceType source;
    bool editing;
    int width;
  };
  for (const Case& c :
       {Case{ImagePickerSourceType::PhotoLibrary, true, 20}, Case{ImagePickerSourceType::PhotoLibrary, false, 40},
        Case{ImagePickerSourceType::Camera, true, 20}}) {
    SCOPED_TRACE(c.width);
    // Reset for each case because the same delegate serves all three pickers.
    delegate->picks = 0;
    auto picker = present(c.source, c.editing);
    // Library picks go by index into the profile's photos, where 0 is the wide file; the camera
    // case, on a device that has a camera, picks by path.
    const ImagePickError result =
        c.source == ImagePickerSourceType::PhotoLibrary ? picker->pickLibraryPhoto(0) : picker->pickImageAtPath(wide);
    EXPECT_EQ(result, ImagePickError::None);
    // The pick's result is returned at once; the delegate call is checked only after the app has
    // run until idle.
    app.runUntilIdle();
    ASSERT_EQ(delegate->picks, 1);
    ASSERT_TRUE(delegate->image);
    EXPECT_EQ(delegate->image->pixelWidth(), c.width);
    EXPECT_EQ(delegate->image->pixelHeight(), 20);
    // The original image stays 40 pixels wide whether or not the picture was cropped.
    EXPECT_EQ(delegate->info.originalImage->pixelWidth(), 40);
    if (c.editing) {
      EXPECT_EQ(delegate->info.cropRect, ui::Rect(10, 0, 20, 20));
      // The square straddles the middle: red on its left, blue on its right.
      EXPECT_EQ(delegate->image->bitmap().colorAt(0, 10), ui::Color::redColor());
      EXPECT_EQ(delegate->image->bitmap().colorAt(19, 10), ui::Color::rgba(0, 0, 1));
    } else {
      EXPECT_FALSE(delegate->info.editedImage);
    }
    EXPECT_FALSE(screen->presentedViewController()) << "the delegate dismissed it";
  }
}

TEST_F(ImagePickerTest, WhatCannotBeAPictureIsRefusedAndThePickerStays) {
  const std::string good = pictureFile("good.png", 8, 8);
  const auto text = app.container() / "notes.txt";
  ASSERT_TRUE(platform::fs::writeFileAtomically(text, "not a picture"));
  const auto huge = app.container() / "huge.png";
  {
    std::ofstream out(huge, std::ios::binary);
    // Seeking to kMaxPictureBytes and writing one byte makes a file of kMaxPictureBytes + 1 bytes,
    // one over the limit, while the stream writes just that single byte.
    out.seekp(static_cast<std::streamoff>(ui::ImagePickerController::kMaxPictureBytes));
    out.put('\0');
  }
  // With no camera, the Camera case is refused with NoCamera even though its file is a good
  // picture.
  platform::Device::current().updateProfile([](platform::DeviceProfile& p) { p.hasCamera = false; });
  struct Case {
    ImagePickerSourceType source;
    std::string path;
    ImagePickError error;
  };
  // One picker per case, each cancelled at the end, so cancels reaches 5; the folder case shows
  // that a directory counts as unreadable rather than as not a picture.
  for (const Case& c : {Case{ImagePickerSourceType::PhotoLibrary, (app.container() / "missing.png").string(),
                             ImagePickError::Unreadable},
                        Case{ImagePickerSourceType::PhotoLibrary, app.container().string(), ImagePickError::Unreadable},
                        Case{ImagePickerSourceType::PhotoLibrary, text.string(), ImagePickError::NotAPicture},
                        Case{ImagePickerSourceType::PhotoLibrary, huge.string(), ImagePickError::TooLarge},
                        Case{ImagePickerSourceType::Camera, good, ImagePickError::NoCamera}}) {
    SCOPED_TRACE(c.path);
    auto picker = present(c.source, true);
    EXPECT_EQ(picker->pickImageAtPath(c.path), c.error);
    // No photos are listed in this profile, so index 3 names no library picture and comes back
    // Unreadable.
    EXPECT_EQ(picker->pickLibraryPhoto(3), ImagePickError::Unreadable) << "no such library picture";
    // A refused pick leaves the picker presented so that another pick can be tried.
    EXPECT_EQ(screen->presentedViewController(), picker);
    picker->cancel();
    // The clock is moved on a second before checking, giving the cancel's dismissal time to
    // finish.
    app.advance(std::chrono::seconds(1));
    app.runUntilIdle();
    EXPECT_FALSE(screen->presentedViewController());
  }
  EXPECT_EQ(delegate->picks, 0);
  EXPECT_EQ(delegate->cancels, 5);
}

// A picker that was never presented refuses a pick with NotShowing, and its cancel reaches neither
// delegate method.
TEST_F(ImagePickerTest, APickerNotShownPicksNothing) {
  const std::string good = pictureFile("good.png", 8, 8);
  auto picker = std::make_shared<ui::ImagePickerController>();
  picker->setDelegate(delegate);
  EXPECT_EQ(picker->pickImageAtPath(good), ImagePickError::NotShowing);
  picker->cancel();
  EXPECT_EQ(delegate->picks + delegate->cancels, 0);
}

// Only the movie file's presence and kind matter here, not its bytes; a new picker takes pictures
// only, so a movie pick is NotAllowed until setMediaTypes adds public.movie, after which a missing
// file and a folder are still Unreadable.
TEST_F(ImagePickerTest, AMovieIsHandedOverByPathOnlyWhenThePickerTakesMovies) {
  const auto movie = app.container() / "clip.mov";
  ASSERT_TRUE(platform::fs::writeFileAtomically(movie, "not read by the picker"));
  EXPECT_EQ(ui::ImagePickerController::availableMediaTypesForSourceType(ImagePickerSourceType::Camera),
            (std::vector<std::string>{"public.image", "public.movie"}));

  auto picker = present(ImagePickerSourceType::Camera, false);
  EXPECT_EQ(picker->mediaTypes(), std::vector<std::string>{"public.image"}) << "pictures unless asked";
  EXPECT_EQ(picker->pickMovieAtPath(movie.string()), ImagePickError::NotAllowed);
  picker->setMediaTypes(ui::ImagePickerController::availableMediaTypesForSourceType(ImagePickerSourceType::Camera));
  EXPECT_EQ(picker->pickMovieAtPath((app.container() / "missing.mov").string()), ImagePickError::Unreadable);
  EXPECT_EQ(picker->pickMovieAtPath(app.container().string()), ImagePickError::Unreadable) << "a folder";
  EXPECT_EQ(delegate->picks, 0);
  EXPECT_EQ(picker->pickMovieAtPath(movie.string()), ImagePickError::None);
  app.runUntilIdle();
  ASSERT_EQ(delegate->picks, 1);
  // A movie pick carries no picture: image and originalImage are null, and the file is handed over
  // as mediaURL with the public.movie type.
  EXPECT_FALSE(delegate->image);
  EXPECT_EQ(delegate->info.mediaType, "public.movie");
  EXPECT_EQ(delegate->info.mediaURL, movie.string());
  EXPECT_FALSE(delegate->info.originalImage);

  // Without a camera the camera source lists no media types, and even a picker whose types were
  // set by hand refuses the movie with NoCamera, leaving picks at 1.
  platform::Device::current().updateProfile([](platform::DeviceProfile& p) { p.hasCamera = false; });
  EXPECT_TRUE(ui::ImagePickerController::availableMediaTypesForSourceType(ImagePickerSourceType::Camera).empty());
  picker = present(ImagePickerSourceType::Camera, false);
  picker->setMediaTypes({"public.image", "public.movie"});
  EXPECT_EQ(picker->pickMovieAtPath(movie.string()), ImagePickError::NoCamera);
  EXPECT_EQ(delegate->picks, 1);
}

TEST_F(ImagePickerTest, TheLibraryAndTheCameraHoldMoviesBesidePictures) {
  const auto photo = pictureFile("photo.png", 4, 4);
  const auto movie = (app.container() / "clip.mp4").string();
  ASSERT_TRUE(platform::fs::writeFileAtomically(movie, "....ftypisom and the rest of a movie"));
  platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
    p.photos = {photo, movie};
    p.cameraMovie = movie;
  });
  // The camera's movie comes straight from the profile's cameraMovie.
  EXPECT_EQ(ui::ImagePickerController::cameraMovie(), movie);
  EXPECT_FALSE(ui::ImagePickerController::isMovieFile(photo));
  EXPECT_TRUE(ui::ImagePickerController::isMovieFile(movie));
  // A missing .mp4 is not a movie file, so the check needs an existing file and not just the
  // extension.
  EXPECT_FALSE(ui::ImagePickerController::isMovieFile((app.container() / "none.mp4").string()));

  // A library picker that shows pictures only does not hand a movie over; one that takes movies does.
  auto picker = present(ImagePickerSourceType::PhotoLibrary, false);
  // Index 1 is the movie; a picker that takes pictures only refuses it with NotAllowed.
  EXPECT_EQ(picker->pickLibraryPhoto(1), ImagePickError::NotAllowed);
  picker->setMediaTypes({"public.image", "public.movie"});
  ASSERT_EQ(picker->pickLibraryPhoto(1), ImagePickError::None);
  app.runUntilIdle();
  ASSERT_EQ(delegate->picks, 1);
  EXPECT_EQ(delegate->info.mediaType, "public.movie");
  EXPECT_EQ(delegate->info.mediaURL, movie);

  // Either file through the one call that tells them apart.
  picker = present(ImagePickerSourceType::Camera, false);
  picker->setMediaTypes({"public.image", "public.movie"});
  // The same call hands a picture over as public.image with its image set.
  ASSERT_EQ(picker->pickMediaAtPath(photo), ImagePickError::None);
  app.runUntilIdle();
  EXPECT_EQ(delegate->info.mediaType, "public.image");
  ASSERT_TRUE(delegate->image);
  picker = present(ImagePickerSourceType::Camera, false);
  picker->setMediaTypes({"public.image", "public.movie"});
  ASSERT_EQ(picker->pickMediaAtPath(*ui::ImagePickerController::cameraMovie()), ImagePickError::None);
  app.runUntilIdle();
  // Three picks so far: the library movie, the camera picture and this camera movie.
  EXPECT_EQ(delegate->picks, 3);
  EXPECT_EQ(delegate->info.mediaURL, movie);
}

// A FIFO put where a picture or a movie is expected, whether picked by path, listed in the photo library or named as
// the camera's movie: each pick is refused at once as a file that cannot be read, as a missing one is, and the
// picker stays. Opened as a file, a FIFO without a writer would hold the thread for good (the test would time out).
TEST_F(ImagePickerTest, AFifoIsRefusedAtOnceWhereverItIsPicked) {
  // The FIFO carries a movie's extension, yet isMovieFile still says no, as it does for a missing
  // file.
  const auto fifo = (app.container() / "jammed.mp4").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto missing = (app.container() / "missing.mp4").string();
  const std::string good = pictureFile("good.png", 4, 4);
  EXPECT_FALSE(ui::ImagePickerController::isMovieFile(fifo));

  // The missing file runs first as the yardstick and the FIFO must give the same results; each
  // round points both the library's first entry and the camera's movie at the path under test,
  // with the good picture second.
  for (const std::string& path : {missing, fifo}) {
    SCOPED_TRACE(path);
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
      p.photos = {path, good};
      p.cameraMovie = path;
    });
    auto picker = present(ImagePickerSourceType::PhotoLibrary, false);
    picker->setMediaTypes({"public.image", "public.movie"});
    // The grid draws the file it cannot read as an empty grey square, at once.
    auto tile = tileOf(std::filesystem::path(path).filename().string());
    ASSERT_TRUE(tile) << ui::describe();
    const ui::Point middle = tile->convertPoint(tile->bounds().center(), nullptr);
    // The unreadable entry's tile is drawn as the flat grey placeholder, seen in a render at scale
    // 2.
    EXPECT_EQ(ui::render(*window, 2)->colorAtPoint(middle), ui::Color::rgb255(205, 205, 210));
    EXPECT_EQ(picker->pickLibraryPhoto(0), ImagePickError::Unreadable);
    EXPECT_EQ(picker->pickImageAtPath(path), ImagePickError::Unreadable);
    EXPECT_EQ(picker->pickMovieAtPath(path), ImagePickError::Unreadable);
    EXPECT_EQ(screen->presentedViewController(), picker) << "the picker stays";
    // Index 1 is the good picture, so each round adds one pick, two in all, none of them a movie.
    EXPECT_EQ(picker->pickLibraryPhoto(1), ImagePickError::None) << "and takes the next pick";
    app.runUntilIdle();

    picker = present(ImagePickerSourceType::Camera, false);
    picker->setMediaTypes({"public.image", "public.movie"});
    // The camera picker, given the same path as its movie, refuses it too and stays until
    // cancelled.
    EXPECT_EQ(picker->pickMediaAtPath(*ui::ImagePickerController::cameraMovie()), ImagePickError::Unreadable);
    EXPECT_EQ(screen->presentedViewController(), picker);
    picker->cancel();
    app.advance(std::chrono::seconds(1));
    app.runUntilIdle();
  }
  EXPECT_EQ(delegate->picks, 2);
  // The last pick was the good picture, whose info carries no mediaURL.
  EXPECT_FALSE(delegate->info.mediaURL) << "no movie was handed over";
}

// The library as a person sees it: the bar with 取消 and the photos and movies in squares, four across, each
// showing its picture (a movie its first one, with the movie mark); a tap on a square picks that file as a pick of
// it by path does, and one that cannot be read picks nothing.
TEST_F(ImagePickerTest, TheLibraryShowsItsPhotosInAGridAndATapPicksOne) {
  // Pictures of different shapes (30×20 and 20×30) tell the picked one apart by width; the movie's
  // green of 0.8 shows in its tile as 0.8 × 255 = 204, and the missing entry shows the grey
  // placeholder.
  const std::string red = solidFile("red.png", 30, 20, ui::Color::redColor());
  const std::string blue = solidFile("blue.png", 20, 30, ui::Color::rgba(0, 0, 1));
  const auto movie = (app.container() / "clip.y4m").string();
  ASSERT_TRUE(platform::fs::writeFileAtomically(movie, velmo_test::y4mMovie(16, 16, {ui::Color::rgba(0, 0.8, 0)})));
  const auto missing = (app.container() / "missing.png").string();
  platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
    p.photos = {red, blue, movie, missing};
  });
  auto picker = present(ImagePickerSourceType::PhotoLibrary, false);
  picker->setMediaTypes({"public.image", "public.movie"});

  const std::string shown = ui::describe();
  auto cancel = std::dynamic_pointer_cast<ui::Button>(ui::findByText("取消"));
  ASSERT_TRUE(cancel) << shown;
  // The cancel button's top is at least 20 points down, below the status bar.
  EXPECT_GE(cancel->convertPoint({0, 0}, nullptr).y, 20) << "in the bar, under the status bar";
  EXPECT_TRUE(ui::findByText("照片")) << shown;
  auto picture = ui::render(*window, 2);
  struct Tile {
    const char* name;
    int column;
    int red, green, blue;
  };
  // Tiles keep the library's order, one column each, and each is sampled 10 points below the
  // middle of its top edge.
  for (const Tile& t : {Tile{"red.png", 0, 255, 0, 0}, Tile{"blue.png", 1, 0, 0, 255}, Tile{"clip.y4m", 2, 0, 204, 0},
                        Tile{"missing.png", 3, 205, 205, 210}}) {
    SCOPED_TRACE(t.name);
    auto tile = tileOf(t.name);
    ASSERT_TRUE(tile) << shown;
    const Rect frame = tile->convertRect(tile->bounds(), nullptr);
    // In a 320-point-wide window with three 2-point gaps, a tile is (320 − 3 × 2) / 4 = 78.5
    // points wide, so column c starts at c × 80.5; all four sit in one row at y 64.
    EXPECT_NEAR(frame.x(), t.column * (frame.width() + 2), 0.01) << "four across, 2 points apart";
    EXPECT_NEAR(frame.width(), (320 - 3 * 2) / 4.0, 0.01);
    EXPECT_DOUBLE_EQ(frame.y(), 64) << "under the bar";
    EXPECT_TRUE(
        velmo_test::colourNear(picture->colorAtPoint({frame.midX(), frame.minY() + 10}), t.red, t.green, t.blue, 12))
        << ui::toString(picture->colorAtPoint({frame.midX(), frame.minY() + 10}));
  }
  // The movie's mark darkens the foot of its square.
  const Rect clip = tileOf("clip.y4m")->convertRect(tileOf("clip.y4m")->bounds(), nullptr);
  // Green below 0.5 near the movie tile's bottom-right corner shows the movie mark darkening it.
  EXPECT_LT(picture->colorAtPoint({clip.maxX() - 4, clip.maxY() - 3}).green, 0.5);
  // With four tiles in a single row, the point (300, 400) lies past the last one and stays white.
  EXPECT_EQ(picture->colorAtPoint({300, 400}), ui::Color::whiteColor()) << "no square past the last";

  // The tap is acted on, but an unreadable entry picks nothing and the library stays.
  ASSERT_ACTS(ui::tap(*tileOf("missing.png")));
  EXPECT_EQ(delegate->picks, 0);
  EXPECT_EQ(screen->presentedViewController(), picker) << "nothing picked: the library stays";
  ASSERT_ACTS(ui::tap(*tileOf("blue.png")));
  app.runUntilIdle();
  ASSERT_EQ(delegate->picks, 1);
  ASSERT_TRUE(delegate->image);
  // The blue file is 20 pixels wide, which shows the tapped tile picked blue.png and not a
  // neighbour.
  EXPECT_EQ(delegate->image->pixelWidth(), 20);
  EXPECT_EQ(delegate->image->bitmap().colorAt(5, 5), ui::Color::rgba(0, 0, 1));

  picker = present(ImagePickerSourceType::PhotoLibrary, false);
  picker->setMediaTypes({"public.image", "public.movie"});
  ASSERT_ACTS(ui::tap(*tileOf("clip.y4m")));
  app.runUntilIdle();
  ASSERT_EQ(delegate->picks, 2);
  EXPECT_EQ(delegate->info.mediaURL, movie);

  // A third library picker, cancelled through its button, reaches the delegate's cancel exactly
  // once.
  present(ImagePickerSourceType::PhotoLibrary, false);
  ASSERT_ACTS(ui::tapText("取消"));
  app.advance(std::chrono::seconds(1));
  app.runUntilIdle();
  EXPECT_EQ(delegate->cancels, 1);
  EXPECT_FALSE(screen->presentedViewController());
}

// The camera as a person sees it: what it sees over a black panel with the white shutter in the middle and 取消
// beside it. The shutter takes the picture it sees (a dark one when it sees nothing); a device without a camera
// says so and its shutter takes nothing.
TEST_F(ImagePickerTest, TheCameraShowsWhatItSeesAndItsShutterTakesIt) {
  // A 40×30 green frame for the camera to see; the shutter should hand it back at that size.
  ui::Bitmap pixels(40, 30);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) pixels.setColorAt(x, y, ui::Color::rgba(0, 0.8, 0));
  }
  platform::camera::Camera::current().showImage(std::make_shared<ui::Image>(std::move(pixels), 1));
  auto picker = present(ImagePickerSourceType::Camera, false);
  auto shutter = ui::findByAccessibilityId("imagePicker.shutter");
  ASSERT_TRUE(shutter) << ui::describe();
  ASSERT_TRUE(ui::findByText("取消")) << ui::describe();
  const Rect button = shutter->convertRect(shutter->bounds(), nullptr);
  EXPECT_DOUBLE_EQ(button.midX(), 160);
  // The shutter sits wholly below the camera's picture.
  EXPECT_GT(button.minY(), 467) << "under the picture";
  auto picture = ui::render(*window, 2);
  EXPECT_TRUE(velmo_test::colourNear(picture->colorAtPoint({160, 250}), 0, 204, 0, 4)) << "what the camera sees";
  // Green two points from the left edge shows the camera's picture fills the width.
  EXPECT_TRUE(velmo_test::colourNear(picture->colorAtPoint({2, 42}), 0, 204, 0, 4)) << "filling the width";
  EXPECT_EQ(picture->colorAtPoint({160, 20}), ui::Color::blackColor()) << "the strip above it";
  EXPECT_EQ(picture->colorAtPoint({button.midX(), button.midY()}), ui::Color::whiteColor()) << "the shutter's disc";
  EXPECT_EQ(picture->colorAtPoint({button.minX() + 1, button.midY()}), ui::Color::whiteColor()) << "its ring";
  // 5.5 points in from the shutter's left edge falls in the black gap between its white ring and
  // disc.
  EXPECT_EQ(picture->colorAtPoint({button.minX() + 5.5, button.midY()}), ui::Color::blackColor()) << "between";
  EXPECT_EQ(picture->colorAtPoint({button.maxX() + 20, button.midY()}), ui::Color::blackColor()) << "the panel";

  ASSERT_ACTS(ui::tap(*shutter));
  app.runUntilIdle();
  ASSERT_EQ(delegate->picks, 1);
  ASSERT_TRUE(delegate->image);
  EXPECT_EQ(delegate->image->pixelWidth(), 40);
  EXPECT_EQ(delegate->image->bitmap().colorAt(20, 15), ui::Color::rgba(0, 0.8, 0));

  // Nothing in front of the camera: a dark picture.
  platform::camera::Camera::current().showImage(nullptr);
  picker = present(ImagePickerSourceType::Camera, false);
  EXPECT_EQ(ui::render(*window, 2)->colorAtPoint({160, 250}), ui::Color::blackColor());
  ASSERT_ACTS(ui::tap(*ui::findByAccessibilityId("imagePicker.shutter")));
  app.runUntilIdle();
  ASSERT_EQ(delegate->picks, 2);
  // With nothing in front of the camera the shutter gives a black picture kDarkPictureWidth wide
  // and four thirds as tall; a width of 300, for example, would give a height of 400.
  EXPECT_EQ(delegate->image->pixelWidth(), ui::ImagePickerController::kDarkPictureWidth);
  EXPECT_EQ(delegate->image->pixelHeight(), ui::ImagePickerController::kDarkPictureWidth * 4 / 3);
  EXPECT_EQ(delegate->image->bitmap().colorAt(10, 10), ui::Color::blackColor());

  // No camera: the note, and a shutter that takes nothing.
  platform::Device::current().updateProfile([](platform::DeviceProfile& p) { p.hasCamera = false; });
  picker = present(ImagePickerSourceType::Camera, false);
  EXPECT_TRUE(ui::findByText("此设备没有相机")) << ui::describe();
  // The shutter tap is not acted on, and takePicture called directly also returns NoCamera, so
  // picks stays at 2.
  EXPECT_FALSE(ui::tap(*ui::findByAccessibilityId("imagePicker.shutter")).ok);
  EXPECT_EQ(picker->takePicture(), ImagePickError::NoCamera);
  ASSERT_ACTS(ui::tapText("取消"));
  app.advance(std::chrono::seconds(1));
  app.runUntilIdle();
  EXPECT_EQ(delegate->picks, 2);
  EXPECT_EQ(delegate->cancels, 1);
}

}  // namespace
