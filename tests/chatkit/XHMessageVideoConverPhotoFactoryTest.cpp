// The cover of a video message: the demo movie's first picture as the tool drew it, and nothing for files that
// hold no movie.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
