// The four message detail screens and the location screen's pin: titles from the kit's strings, the read-only
// text with its links and numbers to tap, the photo with its placeholder until the download, the looping video
// that stops when the screen goes, and one more pin at the same place on every appearance of the map.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chatkit/XHAnnotation.h"
#include "chatkit/XHDisplayEmotionViewController.h"
#include "chatkit/XHDisplayLocationViewController.h"
#include "chatkit/XHDisplayMediaViewController.h"
#include "chatkit/XHDisplayTextViewController.h"
#include "chatkit/XHMessage.h"
#include "chatkit/XHMessageVideoConverPhotoFactory.h"
#include "platform/fs/FileManager.h"
#include "platform/location/GeoDistance.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "support/FakeBackend.h"
#include "support/TestMovies.h"
#include "support/TestPictures.h"
#include "support/UiTest.h"

using namespace std::chrono_literals;

namespace {

class XHDisplayViewControllersTest : public velmo_test::UiTest {
 protected:
  // The navigation controller starts with a plain root screen, so every screen pushed later gets a
  // real appear and disappear. Running until idle lets the window take the controller before any
  // test pushes onto it.
  XHDisplayViewControllersTest() {
    navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window->setRootViewController(navigation);
    app.runUntilIdle();
  }
  void show(const std::shared_ptr<ui::ViewController>& screen) {
    navigation->pushViewController(screen, false);
    // The push is not animated. Advancing a second lets the appearance callbacks and any timers
    // they start run before the test checks.
    app.advance(1s);
  }
  void leave() {
    navigation->popViewControllerAnimated(false);
    app.advance(1s);
  }

  std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(XHDisplayViewControllersTest, EachScreenTakesItsTitleFromTheKitsStrings) {
  auto text = std::make_shared<XHDisplayTextViewController>();
  auto emotion = std::make_shared<XHDisplayEmotionViewController>();
  auto location = std::make_shared<XHDisplayLocationViewController>();
  const std::vector<std::pair<std::shared_ptr<ui::ViewController>, std::string>> cases = {
      {text, "文本详情"}, {emotion, "表情"}, {location, "位置"}};
  for (const auto& [screen, title] : cases) {
    // Loading the view is what sets the title, so it is forced before the title is read.
    screen->view();
    EXPECT_EQ(screen->title(), title);
  }
  const struct {
    XHMessage message;
    std::string title;
  } media[] = {
      {XHMessage::initWithPhoto(nullptr, "", "", "a", std::nullopt), "照片"},
      {XHMessage::initWithVideoConverPhoto(nullptr, "/none.gif", "", "a", std::nullopt), "视频"},
      {XHMessage::initWithText("hi", "a", std::nullopt), ""},
  };
  for (const auto& c : media) {
    auto screen = std::make_shared<XHDisplayMediaViewController>();
    screen->view();
    screen->setMessage(std::make_shared<XHMessage>(c.message));
    EXPECT_EQ(screen->title(), c.title);
  }
}

TEST_F(XHDisplayViewControllersTest, TheTextShowsOverTheWholeScreenAndCannotBeEdited) {
  auto screen = std::make_shared<XHDisplayTextViewController>();
  show(screen);
  screen->setMessage(std::make_shared<XHMessage>(XHMessage::initWithText("见 https://velmo.cn", "a", std::nullopt)));
  auto textView = screen->displayTextView();
  // Asking twice returns the same view, so the screen makes it once and keeps it.
  EXPECT_EQ(textView, screen->displayTextView());
  EXPECT_EQ(textView->superview(), screen->view());
  EXPECT_EQ(textView->frame(), screen->view()->frame());
  EXPECT_EQ(textView->text(), "见 https://velmo.cn");
  EXPECT_EQ(textView->font().pointSize, 16);
  EXPECT_FALSE(textView->isEditable());
  // The text view refuses focus, and its text stays unchanged afterwards.
  EXPECT_FALSE(textView->becomeFirstResponder());
  EXPECT_EQ(textView->text(), "见 https://velmo.cn");
}

TEST_F(XHDisplayViewControllersTest, TheTextsLinksAndPhoneNumbersOpenWhenTapped) {
  auto screen = std::make_shared<XHDisplayTextViewController>();
  show(screen);
  screen->setMessage(std::make_shared<XHMessage>(
      XHMessage::initWithText("官网 https://velmo.cn/shop 电话 13800138000", "a", std::nullopt)));
  auto textView = screen->displayTextView();
  ASSERT_EQ(textView->detectedItems().size(), 2u);
  auto& application = ui::Application::shared();
  // Only opens made after this count are checked, so URLs opened by earlier tests in the same
  // application do not matter.
  const size_t before = application.openedURLs().size();
  EXPECT_TRUE(ui::tapLink(*textView, "https://velmo.cn/shop"));
  EXPECT_TRUE(ui::tapLink(*textView, "13800138000"));
  ASSERT_EQ(application.openedURLs().size(), before + 2);
  EXPECT_EQ(application.openedURLs()[before], "https://velmo.cn/shop");
  // A tapped phone number opens with the tel: scheme added in front of the digits.
  EXPECT_EQ(application.openedURLs()[before + 1], "tel:13800138000");
}

TEST_F(XHDisplayViewControllersTest, APhotoShowsItselfOrThePlaceholderUntilItsDownloadArrives) {
  auto photo = std::make_shared<const ui::Image>(ui::Bitmap(3, 3), 1);
  auto plain = std::make_shared<XHDisplayMediaViewController>();
  show(plain);
  // With no address, the message's own picture is shown and fills the screen.
  plain->setMessage(std::make_shared<XHMessage>(XHMessage::initWithPhoto(photo, "", "", "a", std::nullopt)));
  EXPECT_EQ(plain->photoImageView()->image(), photo);
  EXPECT_EQ(plain->photoImageView()->frame(), plain->view()->frame());
  leave();

  velmo_test::FakeBackend backend;
  backend.serveTheServiceHosts();
  backend.on("GET", "/thumb.png", velmo_test::pngReply(velmo_test::solidPng(5, 5, ui::Color::blueColor())));
  auto remote = std::make_shared<XHDisplayMediaViewController>();
  show(remote);
  remote->setMessage(std::make_shared<XHMessage>(
      XHMessage::initWithPhoto(photo, backend.url("/thumb.png"), "", "a", std::nullopt)));
  auto imageView = remote->photoImageView();
  ASSERT_TRUE(imageView->image());
  // When an address is given, the placeholder is shown first even though the message has a picture
  // of its own. It is replaced by the 5 × 5 download.
  EXPECT_EQ(imageView->image(), ui::Image::named("placeholderImage"));
  ASSERT_TRUE(app.runUntil([&] { return imageView->image() && imageView->image()->pixelWidth() == 5; }));
  EXPECT_EQ(imageView->image()->bitmap().colorAt(2, 2), ui::Color::blueColor());
}

TEST_F(XHDisplayViewControllersTest, TheVideoLoopsWhileTheScreenShowsAndStopsWhenItGoes) {
  const auto path = (app.container() / "clip.gif").string();
  ASSERT_TRUE(platform::fs::writeFileAtomically(path, velmo_test::gifMovie({10, 10})));
  auto screen = std::make_shared<XHDisplayMediaViewController>();
  show(screen);
  screen->setMessage(std::make_shared<XHMessage>(XHMessage::initWithVideoConverPhoto(nullptr, path, "", "a",
                                                                                     std::nullopt)));
  const auto player = screen->moviePlayerController();
  EXPECT_EQ(player->view()->superview(), screen->view());
  EXPECT_EQ(player->playbackState(), platform::media::MoviePlaybackState::Playing);
  app.advance(1s);
  // Five finished passes in one second of test time show the movie restarts after each pass.
  EXPECT_EQ(player->completedPasses(), 5u);
  EXPECT_EQ(player->playbackState(), platform::media::MoviePlaybackState::Playing);

  leave();
  // Leaving the screen stops the player, and the pass count stays at 5 after another second, so
  // nothing keeps running.
  EXPECT_EQ(player->playbackState(), platform::media::MoviePlaybackState::Stopped);
  app.advance(1s);
  EXPECT_EQ(player->completedPasses(), 5u);
}

TEST_F(XHDisplayViewControllersTest, AFilmedMovieIsDecodedAndPlaysPictureByPicture) {
  auto screen = std::make_shared<XHDisplayMediaViewController>();
  show(screen);
  const auto cover = XHMessageVideoConverPhotoFactory::videoConverPhotoWithVideoPath(velmo_test::demoMoviePath());
  screen->setMessage(std::make_shared<XHMessage>(
      XHMessage::initWithVideoConverPhoto(cover, velmo_test::demoMoviePath(), "", "a", std::nullopt)));
  const auto player = screen->moviePlayerController();
  EXPECT_EQ(player->view()->accessibilityIdentifier(), XHDisplayMediaViewController::kMovieViewIdentifier);
  // Decoding runs off the main loop. Each step waits until it is done before the test clock moves,
  // so a frame index is never read halfway through a decode.
  auto settled = [&] { return app.runUntil([&] { return !player->isDecoding(); }); };
  ASSERT_TRUE(settled());
  EXPECT_EQ(player->playbackState(), platform::media::MoviePlaybackState::Playing) << player->loadError();
  EXPECT_EQ(player->view()->image(), player->currentFrame());
  EXPECT_EQ(player->currentFrame()->bitmap().colorAt(4, 4), cover->bitmap().colorAt(4, 4)) << "the cover first";
  // Each advance of 100 ms moves the player on by exactly one picture, reaching index 12 after 1.2
  // s.
  for (size_t picture = 1; picture <= 12; ++picture) {
    ASSERT_TRUE(settled());
    app.advance(100ms);
    ASSERT_EQ(player->currentFrameIndex(), picture);
  }
  EXPECT_NE(player->currentFrame()->bitmap().colorAt(4, 4), cover->bitmap().colorAt(4, 4)) << "the street by now";

  leave();
  EXPECT_EQ(player->playbackState(), platform::media::MoviePlaybackState::Stopped);
  // Stopping also rewinds to the first picture, and the index stays there while time passes.
  EXPECT_EQ(player->currentFrameIndex(), 0u);
  ASSERT_TRUE(settled());
  app.advance(1s);
  EXPECT_EQ(player->currentFrameIndex(), 0u);
}

TEST_F(XHDisplayViewControllersTest, EveryAppearanceOfTheMapAddsAPinAtTheMessagesPlace) {
  const platform::GeoCoordinate place{22.5431, 113.9510};
  auto screen = std::make_shared<XHDisplayLocationViewController>();
  // The message is set before the screen appears, so the pin is added on the first appearance.
  screen->setMessage(std::make_shared<XHMessage>(
      XHMessage::initWithLocalPositionPhoto(nullptr, "深圳市南山区科技园", place, "a", std::nullopt)));
  show(screen);
  auto map = screen->mapView();
  EXPECT_EQ(map->superview(), screen->view());
  ASSERT_EQ(map->annotations().size(), 1u);
  auto pin = std::dynamic_pointer_cast<XHAnnotation>(map->annotations()[0]);
  ASSERT_TRUE(pin);
  EXPECT_EQ(pin->coordinate(), place);
  EXPECT_EQ(pin->title(), "消息位置");
  EXPECT_EQ(pin->subtitle(), "深圳市南山区科技园");
  EXPECT_EQ(pin->radius(), 10);
  // The region identifier is the coordinate written with six decimal places.
  EXPECT_EQ(pin->region().identifier, "22.543100, 113.951000");
  // About 150 m each way around the place.
  const auto region = map->region();
  // This is the distance between the region's north and south edges at the centre's longitude.
  // More than 140 m agrees with about 150 m each way around the place.
  const double northSouth = platform::location::distanceBetween(
      {region.center.latitude - region.span.latitudeDelta / 2, region.center.longitude},
      {region.center.latitude + region.span.latitudeDelta / 2, region.center.longitude});
  EXPECT_NEAR(region.center.latitude, place.latitude, 1e-4);
  EXPECT_NEAR(region.center.longitude, place.longitude, 1e-4);
  EXPECT_GT(northSouth, 140);

  navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
  app.advance(1s);
  // Coming back to the screen makes it appear again, and that adds a second pin at the same place.
  // Existing pins are not checked first.
  leave();
  ASSERT_EQ(map->annotations().size(), 2u);
  EXPECT_EQ(map->annotations()[1]->coordinate(), place);

  // A message that names no place pins nothing.
  auto nowhere = std::make_shared<XHDisplayLocationViewController>();
  // A text message has no coordinate, so appearing adds no pin.
  nowhere->setMessage(std::make_shared<XHMessage>(XHMessage::initWithText("hi", "a", std::nullopt)));
  show(nowhere);
  EXPECT_TRUE(nowhere->mapView()->annotations().empty());
}

TEST(XHAnnotationTest, SettingTheRadiusTellsObserversOfTheSubtitleBeforeAndAfter) {
  // The first argument is a region with a centre, a radius of 25 and an identifier. The title and
  // subtitle follow it.
  XHAnnotation annotation({{1, 2}, 25, "1, 2"}, "t", "s");
  EXPECT_EQ(annotation.coordinate(), (platform::GeoCoordinate{1, 2}));
  EXPECT_EQ(annotation.radius(), 25);
  std::vector<std::string> heard;
  annotation.addObserver([&heard](XHAnnotation& a, std::string_view key, bool prior) {
    heard.push_back(std::string(key) + (prior ? " will " : " did ") + std::to_string(static_cast<int>(a.radius())));
  });
  // Changing the radius tells observers about the subtitle key, not the radius. They hear once
  // before the change, while the radius is still 25, and once after, with 40.
  annotation.setRadius(40);
  EXPECT_EQ(heard, (std::vector<std::string>{"subtitle will 25", "subtitle did 40"}));
  annotation.setSubtitle("other");
  // Setting the subtitle directly sends no notification.
  EXPECT_EQ(heard.size(), 2u);
}

}  // namespace
