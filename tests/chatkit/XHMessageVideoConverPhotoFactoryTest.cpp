// The cover of a video message: the demo movie's first picture as the tool drew it, a movie filmed upright shown
// upright whatever turn or mirror its display matrix asks for, and nothing for files that hold no movie, whose
// first picture is damaged or whose pictures are past 4096 pixels whatever their header says; a movie stating a
// colour matrix or range no standard names has the cover the default gives.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "chatkit/XHMessageVideoConverPhotoFactory.h"
#include "platform/fs/FileManager.h"
#include "support/TestMovies.h"
#include "support/TestPictures.h"
#include "support/TestProcess.h"

namespace {

using XHMessageVideoConverPhotoFactoryTest = velmo_test::ProcessTest;

TEST_F(XHMessageVideoConverPhotoFactoryTest, TheCoverIsTheMoviesFirstPicture) {
  const auto cover = XHMessageVideoConverPhotoFactory::videoConverPhotoWithVideoPath(velmo_test::demoMoviePath());
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->pixelWidth(), 320);
  EXPECT_EQ(cover->pixelHeight(), 240);
  EXPECT_TRUE(velmo_test::colourNear(cover->bitmap().colorAt(300, 10), velmo_test::kDemoCardRed,
                                     velmo_test::kDemoCardGreen, velmo_test::kDemoCardBlue, 8));
}

TEST_F(XHMessageVideoConverPhotoFactoryTest, FilesWithoutAMovieGiveNoCover) {
  const auto dir = app.container();
  const std::string picture = (dir / "photo.png").string();
  const std::string broken = (dir / "broken.mp4").string();
  ASSERT_TRUE(platform::fs::writeFileAtomically(picture, velmo_test::solidPng(8, 8)));
  const auto demo = platform::fs::readFile(velmo_test::demoMoviePath());
  ASSERT_TRUE(demo);
  ASSERT_TRUE(platform::fs::writeFileAtomically(broken, demo->substr(0, demo->size() / 3)));
  for (const std::string& path : {(dir / "none.mp4").string(), picture, broken, std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(XHMessageVideoConverPhotoFactory::videoConverPhotoWithVideoPath(path));
  }
}

using Quarters = std::array<ui::Color, 4>;

// Red, green, blue and white quarters: top left, top right, bottom left, bottom right.
const Quarters kStored{ui::Color::redColor(), ui::Color::greenColor(), ui::Color::blueColor(), ui::Color::whiteColor()};

// The colours near the four corners of a picture, in the order of Quarters, each named for a failure message.
std::string cornersOf(const ui::Bitmap& picture, const Quarters& want, int tolerance) {
  std::string wrong;
  const int inset = 16;
  const std::pair<int, int> corners[] = {{inset, inset},
                                         {picture.width - 1 - inset, inset},
                                         {inset, picture.height - 1 - inset},
                                         {picture.width - 1 - inset, picture.height - 1 - inset}};
  const char* names[] = {"top left", "top right", "bottom left", "bottom right"};
  for (size_t i = 0; i < 4; ++i) {
    const ui::Color got = picture.colorAt(corners[i].first, corners[i].second);
    if (!velmo_test::colourNear(got, static_cast<int>(want[i].red * 255), static_cast<int>(want[i].green * 255),
                                static_cast<int>(want[i].blue * 255), tolerance)) {
      wrong += std::string(names[i]) + " is (" + std::to_string(static_cast<int>(got.red * 255)) + ", " +
               std::to_string(static_cast<int>(got.green * 255)) + ", " +
               std::to_string(static_cast<int>(got.blue * 255)) + "); ";
    }
  }
  return wrong;
}

TEST_F(XHMessageVideoConverPhotoFactoryTest, AMovieFilmedUprightHasAnUprightCover) {
  const ui::Color r = ui::Color::redColor(), g = ui::Color::greenColor(), b = ui::Color::blueColor(),
                  w = ui::Color::whiteColor();
  // The matrix says how the stored 320 × 240 picture is to be shown: a clockwise turn, then a mirror.
  const struct {
    const char* name;
    bool matrix;
    double rotation;
    bool flipHorizontally, flipVertically;
    std::optional<std::array<int32_t, 9>> words;
    int width, height;
    Quarters shown;
  } cases[] = {
      {"no matrix", false, 0, false, false, {}, 320, 240, kStored},
      {"a quarter turn: a phone held upright", true, 90, false, false, {}, 240, 320, {b, r, w, g}},
      {"a half turn: held upside down", true, 180, false, false, {}, 320, 240, {w, b, g, r}},
      {"three quarters", true, 270, false, false, {}, 240, 320, {g, w, r, b}},
      {"a mirror: the front camera", true, 0, true, false, {}, 320, 240, {g, r, w, b}},
      {"upside down in a mirror", true, 0, false, true, {}, 320, 240, {b, w, r, g}},
      {"a quarter turn and a mirror", true, 90, true, false, {}, 240, 320, {r, b, g, w}},
      {"three quarters and a mirror", true, 270, true, false, {}, 240, 320, {w, g, b, r}},
      // Between quarter turns the nearest one: a grid of pixels turns no other way.
      {"tilted 30 degrees", true, 30, false, false, {}, 320, 240, kStored},
      {"tilted 80 degrees", true, 80, false, false, {}, 240, 320, {b, r, w, g}},
      {"a matrix of zeros", true, 0, false, false, std::array<int32_t, 9>{}, 320, 240, kStored},
      {"a matrix that flattens the picture to a line", true, 0, false, false,
       std::array<int32_t, 9>{0, 0x10000, 0, 0, 0x10000, 0, 0, 0, 0x40000000}, 320, 240, kStored},
  };
  int count = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    velmo_test::EncodedMovie movie;
    movie.pictures = {velmo_test::quarteredPicture(320, 240, kStored), velmo_test::quarteredPicture(320, 240, kStored)};
    movie.displayMatrix = c.matrix;
    movie.rotation = c.rotation;
    movie.flipHorizontally = c.flipHorizontally;
    movie.flipVertically = c.flipVertically;
    movie.matrix = c.words;
    const std::string path = (app.container() / ("filmed" + std::to_string(count++) + ".mp4")).string();
    ASSERT_TRUE(velmo_test::writeEncodedMovie(path, movie));
    const auto cover = XHMessageVideoConverPhotoFactory::videoConverPhotoWithVideoPath(path);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->pixelWidth(), c.width);
    EXPECT_EQ(cover->pixelHeight(), c.height);
    EXPECT_EQ(cornersOf(cover->bitmap(), c.shown, 12), "");
  }
}

// The colour matrix and the colour range come from the container as any number their byte holds; the cover of a
// movie stating one no standard names is the cover of one stating the reader's default (BT.601, the studio
// range), while the other value the reader knows (BT.709, the full range) gives other colours, so what the file
// states does reach the reader.
TEST_F(XHMessageVideoConverPhotoFactoryTest, AMovieStatingAColourMatrixOrRangeNoStandardNamesHasTheDefaultCover) {
  const struct {
    const char* name;
    std::optional<int> velmo_test::EncodedMovie::*element;
    int byDefault;
    int known;
    // MPEG-4's decoder hands the range over with the picture; H.264's would change the picture's format for it.
    const char* codec;
  } fields[] = {
      {"matrix", &velmo_test::EncodedMovie::colourMatrix, 6, 1, "h264"},
      {"range", &velmo_test::EncodedMovie::colourRange, 1, 2, "mpeg4"},
  };
  for (const auto& field : fields) {
    SCOPED_TRACE(field.name);
    auto coverStating = [&](int value) -> std::optional<ui::Bitmap> {
      velmo_test::EncodedMovie movie;
      movie.codec = field.codec;
      movie.pictures.assign(2, velmo_test::quarteredPicture(320, 240, kStored));
      movie.*field.element = value;
      const std::string path = (app.container() / (std::string(field.name) + std::to_string(value) + ".mkv")).string();
      if (!velmo_test::writeEncodedMovie(path, movie)) return std::nullopt;
      const auto cover = XHMessageVideoConverPhotoFactory::videoConverPhotoWithVideoPath(path);
      if (!cover) return std::nullopt;
      return cover->bitmap();
    };
    const auto byDefault = coverStating(field.byDefault);
    ASSERT_TRUE(byDefault);
    EXPECT_EQ(cornersOf(*byDefault, kStored, 12), "");
    const auto known = coverStating(field.known);
    ASSERT_TRUE(known);
    EXPECT_NE(known->pixels, byDefault->pixels) << "the stated value never reached the reader";
    const struct {
      const char* name;
      int value;
    } cases[] = {{"209, as a fuzzed file had it", 209}, {"the largest a byte holds", 255}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const auto cover = coverStating(c.value);
      ASSERT_TRUE(cover);
      EXPECT_EQ(cover->width, 320);
      EXPECT_EQ(cover->height, 240);
      EXPECT_TRUE(cover->pixels == byDefault->pixels);
    }
  }
}

TEST_F(XHMessageVideoConverPhotoFactoryTest, AMovieWhoseFirstPictureIsDamagedHasNoCover) {
  velmo_test::EncodedMovie movie;
  movie.codec = "mpeg4";
  const ui::Color green = ui::Color::greenColor();
  for (int i = 0; i < 5; ++i)
    movie.pictures.push_back(velmo_test::quarteredPicture(320, 240, {green, green, green, green}));
  const struct {
    const char* name;
    // Where in the first picture's coded bytes the damage starts, as a share of them; none for the intact twin.
    std::optional<double> from;
  } cases[] = {
      {"intact", std::nullopt},
      // The decoder fills the broken part in and says so.
      {"its picture data broken past the first quarter", 0.25},
      // The decoder drops the picture; the next ones rest on a picture it never had.
      {"broken from its first byte", 0.0},
  };
  int count = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (app.container() / ("green" + std::to_string(count++) + ".mp4")).string();
    const auto pictures = velmo_test::writeEncodedMovie(path, movie);
    ASSERT_TRUE(pictures);
    if (c.from) velmo_test::damagePicture(path, pictures->front(), static_cast<int>(pictures->front().size * *c.from));
    const auto cover = XHMessageVideoConverPhotoFactory::videoConverPhotoWithVideoPath(path);
    if (!c.from) {
      ASSERT_TRUE(cover);
      EXPECT_EQ(cover->pixelWidth(), 320);
      EXPECT_EQ(cornersOf(cover->bitmap(), {green, green, green, green}, 12), "");
    } else {
      EXPECT_FALSE(cover);
    }
  }
}

// The header says 320 × 240; the pictures themselves are the size that counts, and past 4096 there is no cover.
TEST_F(XHMessageVideoConverPhotoFactoryTest, AMovieWhosePicturesAreLargerThanItsHeaderSaysHasACoverOnlyWithinTheBound) {
  const ui::Color green = ui::Color::greenColor();
  const struct {
    const char* name;
    int width, height;
    bool covered;
  } cases[] = {
      {"4096 wide", 4096, 240, true},
      {"4097 wide", 4097, 240, false},
      {"4097 high", 320, 4097, false},
      {"5000 wide", 5000, 240, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = velmo_test::movieLargerThanItsHeader(
        (app.container() / (std::to_string(c.width) + "x" + std::to_string(c.height) + ".avi")).string(), c.width,
        c.height, green);
    ASSERT_FALSE(path.empty());
    const auto cover = XHMessageVideoConverPhotoFactory::videoConverPhotoWithVideoPath(path);
    ASSERT_EQ(static_cast<bool>(cover), c.covered);
    if (!cover) continue;
    EXPECT_EQ(cover->pixelWidth(), c.width);
    EXPECT_EQ(cover->pixelHeight(), c.height);
    EXPECT_TRUE(velmo_test::colourNear(cover->bitmap().colorAt(c.width - 1, c.height / 2), 0, 255, 0, 12));
  }
}

}  // namespace
