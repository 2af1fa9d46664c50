// The movie player on the manual clock: each frame for its own delay, a loop that goes round with repeat mode
// One and ends at the start without it, stop and pause, and files that are no movie.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/fs/FileManager.h"
#include "platform/media/MoviePlayer.h"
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MoviePlayerController player;
    player.setContentURL(c.path);
    EXPECT_EQ(player.loadState(), MovieLoadState::Failed);
    EXPECT_FALSE(player.loadError().empty());
    player.play();
    EXPECT_EQ(player.playbackState(), MoviePlaybackState::Stopped);
    EXPECT_EQ(player.currentFrame(), nullptr);
    app.advance(1s);
  }
}

}  // namespace
