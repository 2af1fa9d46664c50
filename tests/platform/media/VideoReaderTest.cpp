// The video reader on the demo movie and on movies made here: the size, length and rate a file states, the
// pictures in order with the colours that were drawn, and the files it refuses: damaged, cut short, no movie at
// all, or pictures past 4096 × 4096, whether the header says so or only the pictures themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs/FileManager.h"
#include "platform/media/VideoReader.h"
#include "platform/ui/Image.h"
#include "support/TestMovies.h"
#include "support/TestPictures.h"
#include "support/TestProcess.h"

using platform::media::VideoReader;
using platform::media::VideoReadError;

namespace {

class VideoReaderTest : public velmo_test::ProcessTest {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    const auto path = (app.container() / name).string();
    EXPECT_TRUE(platform::fs::writeFileAtomically(path, bytes));
    return path;
  }
};

TEST_F(VideoReaderTest, TheDemoMovieReadsBackAsTheToolDrewIt) {
  VideoReadError error = VideoReadError::Unreadable;
  auto reader = VideoReader::open(velmo_test::demoMoviePath(), &error);
  ASSERT_TRUE(reader) << describe(error);
  EXPECT_EQ(error, VideoReadError::None);
  EXPECT_EQ(reader->pixelWidth(), 320);
  EXPECT_EQ(reader->pixelHeight(), 240);
  EXPECT_NEAR(reader->duration(), 3.0, 0.05);
  EXPECT_DOUBLE_EQ(reader->frameRate(), 10);
  EXPECT_EQ(reader->codecName(), "h264");

  // The title card: orange in its corners, the portrait's pale ground in the middle.
  auto first = reader->nextFrame();
  ASSERT_TRUE(first && first->image);
  EXPECT_DOUBLE_EQ(first->time, 0);
  const ui::Bitmap& card = first->image->bitmap();
  for (auto [x, y] : {std::pair{4, 4}, std::pair{315, 235}, std::pair{60, 120}}) {
    SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
    EXPECT_TRUE(velmo_test::colourNear(card.colorAt(x, y), velmo_test::kDemoCardRed, velmo_test::kDemoCardGreen,
                                       velmo_test::kDemoCardBlue, 8));
  }
  const auto portrait = ui::Image::withContentsOfFile(std::string(VELMO_SOURCE_DIR) + "/devices/photos/portrait.png");
  ASSERT_TRUE(portrait);
  const ui::Color ground = portrait->bitmap().colorAt(20, 20);
  EXPECT_TRUE(velmo_test::colourNear(card.colorAt(110, 50), static_cast<int>(ground.red * 255 + 0.5),
                                     static_cast<int>(ground.green * 255 + 0.5),
                                     static_cast<int>(ground.blue * 255 + 0.5), 10));

  // Then every picture in order, a tenth of a second apart; from one second on, the street's sky.
  const auto street = ui::Image::withContentsOfFile(std::string(VELMO_SOURCE_DIR) + "/devices/photos/street.png");
  ASSERT_TRUE(street);
  const ui::Color sky = street->bitmap().colorAt(20, 20);
  int count = 1;
  while (auto frame = reader->nextFrame()) {
    SCOPED_TRACE(count);
    EXPECT_NEAR(frame->time, count * 0.1, 1e-6);
    EXPECT_NEAR(frame->duration, 0.1, 1e-6);
    if (count == 15) {
      EXPECT_TRUE(velmo_test::colourNear(frame->image->bitmap().colorAt(10, 10), static_cast<int>(sky.red * 255 + 0.5),
                                         static_cast<int>(sky.green * 255 + 0.5),
                                         static_cast<int>(sky.blue * 255 + 0.5), 10));
    }
    ++count;
  }
  EXPECT_EQ(count, 30);
  EXPECT_FALSE(reader->nextFrame()) << "the end stays the end";
}

TEST_F(VideoReaderTest, PicturesComeInOrderWithTheirColours) {
  const std::vector<ui::Color> colours{ui::Color::redColor(), ui::Color::greenColor(), ui::Color::blueColor(),
                                       ui::Color::whiteColor()};
  // From a file and from bytes alike.
  const std::string bytes = velmo_test::y4mMovie(16, 8, colours);
  for (bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "file" : "bytes");
    auto reader = fromFile ? VideoReader::open(write("colours.y4m", bytes)) : VideoReader::openData(bytes);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->pixelWidth(), 16);
    EXPECT_EQ(reader->pixelHeight(), 8);
    for (size_t i = 0; i < colours.size(); ++i) {
      auto frame = reader->nextFrame();
      ASSERT_TRUE(frame) << i;
      EXPECT_NEAR(frame->time, 0.1 * static_cast<double>(i), 1e-6);
      const ui::Color& want = colours[i];
      EXPECT_TRUE(velmo_test::colourNear(frame->image->bitmap().colorAt(15, 7), static_cast<int>(want.red * 255),
                                         static_cast<int>(want.green * 255), static_cast<int>(want.blue * 255), 6))
          << i;
    }
    EXPECT_FALSE(reader->nextFrame());
  }
}

TEST_F(VideoReaderTest, DamagedCutShortAndForeignFilesOpenAsNothing) {
  const auto demo = platform::fs::readFile(velmo_test::demoMoviePath());
  ASSERT_TRUE(demo);
  std::string scrambled = *demo;
  for (size_t i = 32; i < scrambled.size(); ++i) scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5a);
  const std::string colours = velmo_test::y4mMovie(16, 8, {ui::Color::redColor()});
  const struct {
    const char* name;
    std::string path;
    VideoReadError error;
  } cases[] = {
      {"missing", (app.container() / "none.mp4").string(), VideoReadError::Unreadable},
      {"a folder", app.container().string(), VideoReadError::Unreadable},
      {"empty", write("empty.mp4", ""), VideoReadError::NotAVideo},
      {"the movie cut in half", write("half.mp4", demo->substr(0, demo->size() / 2)), VideoReadError::None},
      // The recording stopped before the index at its end was written in full.
      {"the movie cut inside its index", write("cut.mp4", demo->substr(0, demo->size() - 200)), VideoReadError::None},
      {"the movie scrambled after its first bytes", write("scrambled.mp4", scrambled), VideoReadError::NotAVideo},
      {"a picture cut inside its first frame", write("cut.y4m", colours.substr(0, colours.size() - 10)),
       VideoReadError::NoPicture},
      {"a still picture", write("still.png", velmo_test::solidPng(4, 4)), VideoReadError::NotAVideo},
      {"a GIF", write("clip.gif", velmo_test::gifMovie({10, 10})), VideoReadError::NotAVideo},
      {"text", write("notes.mp4", "not a movie at all, only words"), VideoReadError::NotAVideo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VideoReadError error = VideoReadError::None;
    EXPECT_FALSE(VideoReader::open(c.path, &error));
    // Some containers only find out when the first picture does not come.
    if (c.error != VideoReadError::None) {
      EXPECT_EQ(error, c.error) << describe(error);
    }
    EXPECT_FALSE(platform::media::firstVideoFrame(c.path));
  }
}

TEST_F(VideoReaderTest, PicturesPast4096AndFilesPastTheCapAreRefused) {
  const struct {
    const char* name;
    int width, height;
    bool opens;
  } cases[] = {
      {"4096 wide", 4096, 2, true},
      {"4097 wide", 4097, 2, false},
      {"4097 high", 2, 4097, false},
      {"far past both", 20000, 20000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The large ones state their size and bring no picture: the header alone is refused.
    const std::string movie = c.opens ? velmo_test::y4mMovie(c.width, c.height, {ui::Color::blueColor()})
                                      : velmo_test::y4mMovie(c.width, c.height, {});
    VideoReadError error = VideoReadError::None;
    auto reader = VideoReader::open(write("big.y4m", movie), &error);
    EXPECT_EQ(static_cast<bool>(reader), c.opens) << describe(error);
    // Past any size a container can hold in memory, the container refuses it first.
    if (!c.opens && c.width < 10000) {
      EXPECT_EQ(error, VideoReadError::PictureTooLarge);
    }
  }

  // A header that says less than its pictures hold: each decoded picture is held to the bound too.
  for (const auto& [width, height] : {std::pair{4097, 240}, std::pair{320, 4097}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height << " under a header of 320 x 240");
    const std::string lying = velmo_test::movieLargerThanItsHeader((app.container() / "lying.avi").string(), width,
                                                                   height, ui::Color::blueColor());
    ASSERT_FALSE(lying.empty());
    VideoReadError error = VideoReadError::None;
    EXPECT_FALSE(VideoReader::open(lying, &error));
    EXPECT_EQ(error, VideoReadError::PictureTooLarge) << describe(error);
  }

  const std::string path = write("small.y4m", velmo_test::y4mMovie(16, 8, {ui::Color::redColor()}));
  VideoReadError error = VideoReadError::None;
  EXPECT_FALSE(VideoReader::open(path, &error, 100));
  EXPECT_EQ(error, VideoReadError::TooLarge);
  EXPECT_TRUE(VideoReader::open(path, &error));
}

}  // namespace
