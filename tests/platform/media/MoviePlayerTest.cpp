// The movie player on the manual clock: each frame for its own delay, a loop that goes round with repeat mode
// One and ends at the start without it, stop and pause, and files that are no movie; a movie file decoded off
// the main thread, stepped through picture by picture; a movie filmed upright shown upright, one stating a colour
// matrix no standard names shown in its colours, and a damaged picture never shown.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "platform/fs/FileManager.h"
#include "platform/media/MoviePlayer.h"
#include "support/TestMovies.h"
#include "support/TestPictures.h"
#include "support/TestProcess.h"

using namespace std::chrono_literals;
using platform::media::MovieLoadState;
using platform::media::MoviePlaybackState;
using platform::media::MoviePlayerController;
using platform::media::MovieRepeatMode;

namespace {

class MoviePlayerTest : public velmo_test::ProcessTest {
 protected:
  std::string writeMovie(const std::string& name, const std::string& bytes) {
    const auto path = (app.container() / name).string();
    EXPECT_TRUE(platform::fs::writeFileAtomically(path, bytes));
    return path;
  }

  // An MPEG-4 movie of two green pictures whose first one is broken past its first quarter.
  std::string damagedAtFirst() {
    const auto path = (app.container() / "damaged-first.mp4").string();
    velmo_test::EncodedMovie movie;
    movie.codec = "mpeg4";
    movie.pictures.assign(2, velmo_test::quarteredPicture(320, 240, {green(), green(), green(), green()}));
    const auto pictures = velmo_test::writeEncodedMovie(path, movie);
    EXPECT_TRUE(pictures);
    if (pictures) velmo_test::damagePicture(path, pictures->front(), pictures->front().size / 4);
    return path;
  }
  static ui::Color green() { return ui::Color::greenColor(); }

  // Gives the player the movie file and waits until its first picture is decoded: whether it is playable.
  testing::AssertionResult opened(MoviePlayerController& player, const std::string& path) {
    player.setContentURL(path);
    if (!app.runUntil([&] { return !player.isDecoding(); })) return testing::AssertionFailure() << "still decoding";
    if (player.loadState() != MovieLoadState::Playable) return testing::AssertionFailure() << player.loadError();
    return testing::AssertionSuccess();
  }

  // The colour of the picture on show: frame i of the fixture is red, blue, green, black.
  static ui::Color moviePlayerTestShown(const MoviePlayerController& player) {
    auto frame = player.currentFrame();
    return frame ? frame->bitmap().colorAt(0, 0) : ui::Color::clearColor();
  }
};

TEST_F(MoviePlayerTest, FramesFollowTheirDelaysAndTheMovieLoopsInRepeatModeOne) {
  MoviePlayerController player;
  player.setRepeatMode(MovieRepeatMode::One);
  player.setContentURL(writeMovie("clip.gif", velmo_test::gifMovie({10, 20})));
  ASSERT_EQ(player.loadState(), MovieLoadState::Playable);
  EXPECT_DOUBLE_EQ(player.duration(), 0.3);
  EXPECT_EQ(player.view()->image(), player.currentFrame());

  player.play();
  EXPECT_EQ(player.playbackState(), MoviePlaybackState::Playing);
  EXPECT_EQ(moviePlayerTestShown(player), ui::Color::redColor());
  app.advance(100ms);
  EXPECT_EQ(moviePlayerTestShown(player), ui::Color::blueColor());
  EXPECT_EQ(player.view()->image(), player.currentFrame());
  app.advance(150ms);
  EXPECT_EQ(moviePlayerTestShown(player), ui::Color::blueColor());
  app.advance(50ms);  // the pass ends and the first frame comes round again
  EXPECT_EQ(moviePlayerTestShown(player), ui::Color::redColor());
  EXPECT_EQ(player.completedPasses(), 1u);
  app.advance(2950ms);  // to 3.25 s: passes end every 0.3 s
  EXPECT_EQ(player.completedPasses(), 10u);
  EXPECT_EQ(player.playbackState(), MoviePlaybackState::Playing);

  player.stop();
  EXPECT_EQ(player.playbackState(), MoviePlaybackState::Stopped);
  EXPECT_EQ(moviePlayerTestShown(player), ui::Color::redColor());
  app.advance(1s);
  EXPECT_EQ(player.completedPasses(), 10u);
}

TEST_F(MoviePlayerTest, WithoutRepeatThePlayerStopsAtTheStartAndPauseHoldsThePlace) {
  MoviePlayerController player;
  player.setContentURL(writeMovie("clip.gif", velmo_test::gifMovie({10, 10, 10})));
  player.play();
  app.advance(150ms);
  player.pause();
  EXPECT_EQ(player.playbackState(), MoviePlaybackState::Paused);
  EXPECT_NEAR(player.currentPlaybackTime(), 0.15, 1e-6);
  app.advance(5s);
  EXPECT_EQ(moviePlayerTestShown(player), ui::Color::blueColor());

  player.play();
  app.advance(50ms);
  EXPECT_EQ(moviePlayerTestShown(player), ui::Color::greenColor());
  app.advance(100ms);
  EXPECT_EQ(player.playbackState(), MoviePlaybackState::Stopped);
  EXPECT_EQ(player.completedPasses(), 1u);
  EXPECT_EQ(moviePlayerTestShown(player), ui::Color::redColor());
}

TEST_F(MoviePlayerTest, AFileThatIsNoMovieLeavesNothingToPlay) {
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing", (app.container() / "none.gif").string()},
      {"a still picture", writeMovie("still.png", velmo_test::solidPng(4, 4))},
      {"cut short", writeMovie("cut.gif", velmo_test::gifMovie({10, 10}).substr(0, 30))},
      {"empty", writeMovie("empty.gif", "")},
      {"a damaged movie",
       writeMovie("damaged.mp4", velmo_test::y4mMovie(16, 8, {ui::Color::redColor()}).substr(0, 60))},
      {"a movie of pictures past 4096 wide", writeMovie("wide.y4m", velmo_test::y4mMovie(5000, 2, {}))},
      {"a movie whose header says 320 x 240 and whose pictures are 5000 wide",
       velmo_test::movieLargerThanItsHeader((app.container() / "lying.avi").string(), 5000, 240, green())},
      {"a movie whose first picture is damaged", damagedAtFirst()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MoviePlayerController player;
    player.setContentURL(c.path);
    // A file that is not a GIF is opened off the main thread.
    ASSERT_TRUE(app.runUntil([&] { return player.loadState() != MovieLoadState::Unknown; }));
    EXPECT_EQ(player.loadState(), MovieLoadState::Failed);
    EXPECT_FALSE(player.loadError().empty());
    player.play();
    EXPECT_EQ(player.playbackState(), MoviePlaybackState::Stopped);
    EXPECT_EQ(player.currentFrame(), nullptr);
    app.advance(1s);
  }
}

TEST_F(MoviePlayerTest, AMovieFileStepsThroughItsPicturesOnTheClock) {
  MoviePlayerController player;
  player.setRepeatMode(MovieRepeatMode::One);
  const std::vector<ui::Color> colours{ui::Color::redColor(), ui::Color::greenColor(), ui::Color::blueColor()};
  player.setContentURL(writeMovie("colours.y4m", velmo_test::y4mMovie(8, 8, colours)));
  // Opened off the main thread: nothing shows until the first picture is handed over, and a play asked for
  // meanwhile starts then.
  EXPECT_EQ(player.loadState(), MovieLoadState::Unknown);
  EXPECT_EQ(player.currentFrame(), nullptr);
  player.play();
  EXPECT_EQ(player.playbackState(), MoviePlaybackState::Stopped);
  auto settle = [&] { ASSERT_TRUE(app.runUntil([&] { return !player.isDecoding(); })); };
  settle();
  ASSERT_EQ(player.loadState(), MovieLoadState::Playable) << player.loadError();
  EXPECT_EQ(player.playbackState(), MoviePlaybackState::Playing);
  EXPECT_NEAR(player.duration(), 0.3, 1e-6);
  EXPECT_EQ(player.naturalWidth(), 8);
  EXPECT_EQ(player.naturalHeight(), 8);

  auto shows = [&](size_t index) {
    const ui::Color& want = colours[index];
    return player.currentFrameIndex() == index && player.view()->image() == player.currentFrame() &&
           velmo_test::colourNear(moviePlayerTestShown(player), static_cast<int>(want.red * 255),
                                  static_cast<int>(want.green * 255), static_cast<int>(want.blue * 255), 6);
  };
  EXPECT_TRUE(shows(0));
  app.advance(99ms);
  EXPECT_TRUE(shows(0));
  app.advance(1ms);
  EXPECT_TRUE(shows(1));
  settle();
  app.advance(100ms);
  EXPECT_TRUE(shows(2));
  settle();
  app.advance(100ms);  // the pass ends and the first picture comes round again
  EXPECT_TRUE(shows(0));
  EXPECT_EQ(player.completedPasses(), 1u);

  // Paused, the clock moves on and the picture stays; stopped, it goes back to the first.
  settle();
  app.advance(150ms);
  EXPECT_TRUE(shows(1));
  player.pause();
  EXPECT_NEAR(player.currentPlaybackTime(), 0.15, 1e-6);
  app.advance(5s);
  settle();
  EXPECT_TRUE(shows(1));
  player.play();
  app.advance(50ms);
  EXPECT_TRUE(shows(2));
  player.stop();
  EXPECT_TRUE(shows(0));
  EXPECT_EQ(player.currentPlaybackTime(), 0);
  settle();
  app.advance(1s);
  EXPECT_TRUE(shows(0));
}

TEST_F(MoviePlayerTest, TheDemoMoviePlaysOncePictureByPictureWithoutRepeat) {
  MoviePlayerController player;
  ASSERT_TRUE(opened(player, velmo_test::demoMoviePath()));
  EXPECT_NEAR(player.duration(), 3.0, 0.05);
  EXPECT_EQ(player.naturalWidth(), 320);
  EXPECT_TRUE(velmo_test::colourNear(moviePlayerTestShown(player), velmo_test::kDemoCardRed, velmo_test::kDemoCardGreen,
                                     velmo_test::kDemoCardBlue, 8));
  player.play();
  for (size_t picture = 1; picture < 30; ++picture) {
    ASSERT_TRUE(app.runUntil([&] { return !player.isDecoding(); }));
    app.advance(100ms);
    ASSERT_EQ(player.currentFrameIndex(), picture);
  }
  EXPECT_FALSE(velmo_test::colourNear(moviePlayerTestShown(player), velmo_test::kDemoCardRed,
                                      velmo_test::kDemoCardGreen, velmo_test::kDemoCardBlue, 8))
      << "the street by now";
  ASSERT_TRUE(app.runUntil([&] { return !player.isDecoding(); }));
  app.advance(100ms);
  EXPECT_EQ(player.playbackState(), MoviePlaybackState::Stopped);
  EXPECT_EQ(player.completedPasses(), 1u);
  EXPECT_EQ(player.currentFrameIndex(), 0u);
}

// Whether the picture on show has these colours near its four corners: top left, top right, bottom left, bottom
// right.
bool cornersAre(const MoviePlayerController& player, const std::array<ui::Color, 4>& want) {
  const auto picture = player.currentFrame();
  if (!picture) return false;
  const ui::Bitmap& bitmap = picture->bitmap();
  const int inset = 8;
  const std::pair<int, int> corners[] = {{inset, inset},
                                         {bitmap.width - 1 - inset, inset},
                                         {inset, bitmap.height - 1 - inset},
                                         {bitmap.width - 1 - inset, bitmap.height - 1 - inset}};
  for (size_t i = 0; i < 4; ++i) {
    if (!velmo_test::colourNear(bitmap.colorAt(corners[i].first, corners[i].second),
                                static_cast<int>(want[i].red * 255), static_cast<int>(want[i].green * 255),
                                static_cast<int>(want[i].blue * 255), 12)) {
      return false;
    }
  }
  return player.view()->image() == picture;
}

TEST_F(MoviePlayerTest, AMovieFilmedUprightPlaysUpright) {
  const ui::Color r = ui::Color::redColor(), g = ui::Color::greenColor(), b = ui::Color::blueColor(),
                  w = ui::Color::whiteColor();
  // Stored lying on its side, as a phone films it, with the matrix that turns it a quarter clockwise; the second
  // picture's quarters go round once more.
  velmo_test::EncodedMovie movie;
  movie.pictures = {velmo_test::quarteredPicture(320, 240, {r, g, b, w}),
                    velmo_test::quarteredPicture(320, 240, {g, w, r, b})};
  movie.displayMatrix = true;
  movie.rotation = 90;
  const std::string path = (app.container() / "upright.mp4").string();
  ASSERT_TRUE(velmo_test::writeEncodedMovie(path, movie));

  MoviePlayerController player;
  ASSERT_TRUE(opened(player, path));
  EXPECT_EQ(player.naturalWidth(), 240);
  EXPECT_EQ(player.naturalHeight(), 320);
  EXPECT_TRUE(cornersAre(player, {b, r, w, g}));
  player.play();
  ASSERT_TRUE(app.runUntil([&] { return !player.isDecoding(); }));
  app.advance(100ms);
  ASSERT_EQ(player.currentFrameIndex(), 1u);
  EXPECT_EQ(player.currentFrame()->pixelWidth(), 240);
  EXPECT_TRUE(cornersAre(player, {r, g, b, w}));
}

// A Matroska track may state any number as its colour matrix; one no standard names is read as the default, and
// the movie plays picture by picture in the colours it was made of.
TEST_F(MoviePlayerTest, AMovieStatingAColourMatrixNoStandardNamesPlaysInItsColours) {
  const ui::Color r = ui::Color::redColor(), g = ui::Color::greenColor(), b = ui::Color::blueColor(),
                  w = ui::Color::whiteColor();
  velmo_test::EncodedMovie movie;
  movie.pictures = {velmo_test::quarteredPicture(320, 240, {r, g, b, w}),
                    velmo_test::quarteredPicture(320, 240, {g, w, r, b})};
  movie.colourMatrix = 209;
  const std::string path = (app.container() / "matrix209.mkv").string();
  ASSERT_TRUE(velmo_test::writeEncodedMovie(path, movie));

  MoviePlayerController player;
  ASSERT_TRUE(opened(player, path));
  EXPECT_TRUE(cornersAre(player, {r, g, b, w}));
  player.play();
  ASSERT_TRUE(app.runUntil([&] { return !player.isDecoding(); }));
  app.advance(100ms);
  ASSERT_EQ(player.currentFrameIndex(), 1u);
  EXPECT_TRUE(cornersAre(player, {g, w, r, b}));
}

TEST_F(MoviePlayerTest, ADamagedPictureIsSkippedAndThePictureBeforeItStays) {
  const ui::Color r = ui::Color::redColor(), g = ui::Color::greenColor(), b = ui::Color::blueColor(),
                  w = ui::Color::whiteColor();
  // Every picture a key picture, so the one after the damaged one stands whole.
  velmo_test::EncodedMovie movie;
  movie.codec = "mpeg4";
  movie.keyInterval = 1;
  for (const ui::Color& c : {r, g, b, w})
    movie.pictures.push_back(velmo_test::quarteredPicture(320, 240, {c, c, c, c}));
  const std::string path = (app.container() / "damaged.mp4").string();
  const auto pictures = velmo_test::writeEncodedMovie(path, movie);
  ASSERT_TRUE(pictures);
  // The blue one, broken past its first quarter: the decoder fills the rest in and says so.
  velmo_test::damagePicture(path, (*pictures)[2], (*pictures)[2].size / 4);

  MoviePlayerController player;
  ASSERT_TRUE(opened(player, path));
  EXPECT_TRUE(cornersAre(player, {r, r, r, r}));
  player.play();
  auto settle = [&] { ASSERT_TRUE(app.runUntil([&] { return !player.isDecoding(); })); };
  settle();
  app.advance(100ms);
  EXPECT_TRUE(cornersAre(player, {g, g, g, g}));
  settle();
  app.advance(100ms);
  EXPECT_TRUE(cornersAre(player, {g, g, g, g})) << "the green picture stays where the blue one was due";
  EXPECT_EQ(player.currentFrameIndex(), 1u);
  settle();
  app.advance(100ms);
  EXPECT_TRUE(cornersAre(player, {w, w, w, w}));
  EXPECT_EQ(player.currentFrameIndex(), 2u);
  settle();
  app.advance(100ms);
  EXPECT_EQ(player.playbackState(), MoviePlaybackState::Stopped);
  EXPECT_EQ(player.completedPasses(), 1u);
}

}  // namespace
