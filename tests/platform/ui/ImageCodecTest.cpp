#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageCodec.h"
#include "support/TestProcess.h"

namespace {

using ui::Bitmap;
using ui::Color;
using ui::Image;

// A 4 × 2 picture: red, green, blue and half-transparent white on top, black and clear below.
Image sample() {
  Bitmap b(4, 2);
  b.setColorAt(0, 0, Color::redColor());
  b.setColorAt(1, 0, Color::greenColor());
  b.setColorAt(2, 0, Color::blueColor());
  b.setColorAt(3, 0, Color::withWhite(1, 0.5));
  b.setColorAt(0, 1, Color::blackColor());
  return Image(b, 1);
}

// A flat colour picture large enough for JPEG blocks to keep it flat.
Image flat(int w, int h, const Color& c) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) b.setColorAt(x, y, c);
  }
  return Image(b, 1);
}

TEST(ImageCodecTest, PngKeepsEveryPixel) {
  Image image = sample();
  auto png = ui::pngRepresentation(image);
  ASSERT_TRUE(png);
  auto back = ui::decodeImage(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 4);
  EXPECT_EQ(back->height, 2);
  EXPECT_EQ(back->pixels, image.bitmap().pixels);
}

TEST(ImageCodecTest, JpegDecodesToWhatWasEncodedAndQualityTradesSize) {
  Image image = flat(32, 16, Color::rgb255(254, 102, 0));
  auto best = ui::jpegRepresentation(image, 1);
  auto half = ui::jpegRepresentation(image, 0.5);
  ASSERT_TRUE(best && half);
  EXPECT_EQ(best->substr(0, 3), "\xFF\xD8\xFF");
  auto back = ui::decodeImage(*half);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 32);
  EXPECT_EQ(back->height, 16);
  Color c = back->colorAt(10, 8);
  EXPECT_NEAR(c.red255(), 254, 4);
  EXPECT_NEAR(c.green255(), 102, 4);
  EXPECT_NEAR(c.blue255(), 0, 4);
  EXPECT_EQ(c.alpha255(), 255);

  // Detail costs bytes at high quality and is thrown away at low quality.
  Bitmap noisy(64, 64);
  unsigned seed = 7;
  for (auto& p : noisy.pixels) {
    seed = seed * 1103515245u + 12345u;
    p = 0xFF000000u | (seed >> 8 & 0xFFFFFFu);
  }
  auto fine = ui::jpegRepresentation(Image(noisy, 1), 0.95);
  auto coarse = ui::jpegRepresentation(Image(noisy, 1), 0.1);
  ASSERT_TRUE(fine && coarse);
  EXPECT_GT(fine->size(), coarse->size() * 2);
  // Out-of-range qualities are clamped rather than refused.
  EXPECT_TRUE(ui::jpegRepresentation(image, 7));
  EXPECT_TRUE(ui::jpegRepresentation(image, -1));
}

TEST(ImageCodecTest, TransparencyBecomesBlackInJpeg) {
  auto jpeg = ui::jpegRepresentation(flat(16, 16, Color::clearColor()), 0.5);
  ASSERT_TRUE(jpeg);
  auto back = ui::decodeImage(*jpeg);
  ASSERT_TRUE(back);
  EXPECT_LT(back->colorAt(8, 8).red255(), 4);
  EXPECT_EQ(back->colorAt(8, 8).alpha255(), 255);
}

TEST(ImageCodecTest, DamagedOrUnknownBytesDecodeToNothing) {
  auto png = ui::pngRepresentation(sample());
  auto jpeg = ui::jpegRepresentation(flat(16, 16, Color::redColor()), 0.5);
  for (const std::string& bytes : {std::string(), std::string("not an image"), png->substr(0, png->size() / 2),
                                   jpeg->substr(0, 40), std::string("GIF89a\x01")}) {
    EXPECT_FALSE(ui::decodeImage(bytes)) << bytes.size();
    EXPECT_EQ(Image::withData(bytes), nullptr);
  }
  EXPECT_FALSE(ui::decodeGifFrames("GIF89a"));
  EXPECT_FALSE(ui::pngRepresentation(Image(Bitmap(), 1)));
  EXPECT_FALSE(ui::jpegRepresentation(Image(Bitmap(), 1), 0.5));
}

int appendGif(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  return length;
}

// A 2 × 1 GIF of two frames: red-blue for 0.2 s, then a frame whose left pixel is transparent (the red shows
// through) and whose right pixel is green, for 0.5 s.
std::string twoFrameGif() {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, appendGif, &error);
  GifColorType colors[4] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifPutScreenDesc(gif, 2, 1, 2, 0, map);
  EGifSetGifVersion(gif, true);
  auto frame = [&](int delay, int transparent, GifPixelType a, GifPixelType b) {
    GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, delay, transparent};
    GifByteType ext[4];
    size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
    EGifPutImageDesc(gif, 0, 0, 2, 1, false, nullptr);
    GifPixelType row[2] = {a, b};
    EGifPutLine(gif, row, 2);
  };
  frame(20, NO_TRANSPARENT_COLOR, 0, 1);
  frame(50, 3, 3, 2);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

TEST(ImageCodecTest, GifFramesComeWithTheirDelaysComposedOverEarlierFrames) {
  auto frames = ui::decodeGifFrames(twoFrameGif(), 2);
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 2u);
  EXPECT_DOUBLE_EQ((*frames)[0].delay, 0.2);
  EXPECT_DOUBLE_EQ((*frames)[1].delay, 0.5);
  EXPECT_EQ((*frames)[0].image->scale(), 2);
  EXPECT_EQ((*frames)[0].image->bitmap().colorAt(1, 0), Color::blueColor());
  EXPECT_EQ((*frames)[1].image->bitmap().colorAt(0, 0), Color::redColor());
  EXPECT_EQ((*frames)[1].image->bitmap().colorAt(1, 0), Color::greenColor());
  // As a plain image a GIF is its first frame.
  EXPECT_EQ(Image::withData(twoFrameGif())->bitmap().colorAt(0, 0), Color::redColor());
}

class NamedImageTest : public ::testing::Test {
 protected:
  NamedImageTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmo-bundle-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    bundle = pattern;
    std::filesystem::create_directories(bundle / "images");
    write("images/arrow@2x.png", flat(24, 40, Color::redColor()));
    write("images/arrow.png", flat(12, 20, Color::blueColor()));
    write("plain.png", flat(5, 5, Color::greenColor()));
    write("photo.jpg", flat(8, 8, Color::whiteColor()));
    app = std::make_unique<velmo_test::TestProcess>(bundle);
  }
  ~NamedImageTest() override {
    app.reset();
    std::filesystem::remove_all(bundle);
  }
  void write(const std::string& name, const Image& image) {
    auto bytes = name.ends_with(".jpg") ? ui::jpegRepresentation(image, 0.9) : ui::pngRepresentation(image);
    std::ofstream(bundle / name, std::ios::binary) << *bytes;
  }

  std::filesystem::path bundle;
  std::unique_ptr<velmo_test::TestProcess> app;
};

TEST_F(NamedImageTest, FindsTheDoubleScaleFileFirstAndKeepsTheName) {
  auto arrow = Image::named("arrow.png");
  ASSERT_TRUE(arrow);
  EXPECT_EQ(arrow->scale(), 2);
  EXPECT_EQ(arrow->size(), (ui::Size{12, 20}));
  EXPECT_EQ(arrow->name(), "arrow.png");
  EXPECT_EQ(arrow->bitmap().colorAt(0, 0), Color::redColor());
  EXPECT_EQ(Image::named("arrow.png"), arrow);  // cached

  auto bare = Image::named("arrow");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->scale(), 2);
  EXPECT_EQ(bare->name(), "arrow");

  auto plain = Image::named("plain");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->scale(), 1);
  EXPECT_EQ(plain->size(), (ui::Size{5, 5}));
  auto photo = Image::named("photo");
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->size(), (ui::Size{8, 8}));

  EXPECT_EQ(Image::named("missing"), nullptr);
  EXPECT_EQ(Image::named("../outside"), nullptr);
  EXPECT_EQ(Image::named(""), nullptr);
}

TEST(ImageTest, DerivedImagesShareThePixelsAndCarryTheirSettings) {
  auto base = std::make_shared<Image>(flat(10, 10, Color::redColor()));
  auto stretchable = base->stretchableImage(4, 3);
  EXPECT_EQ(stretchable->capInsets(), (ui::EdgeInsets{3, 4, 6, 5}));
  EXPECT_TRUE(stretchable->isResizable());
  EXPECT_EQ(&stretchable->bitmap(), &base->bitmap());
  auto templated = base->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate);
  EXPECT_EQ(templated->renderingMode(), ui::ImageRenderingMode::AlwaysTemplate);
  EXPECT_FALSE(templated->isResizable());
  auto animated = Image::animated({base, templated}, 1.5);
  EXPECT_EQ(animated->images().size(), 2u);
  EXPECT_EQ(animated->duration(), 1.5);
  EXPECT_EQ(animated->size(), base->size());
  EXPECT_EQ(Image::animated({}, 1), nullptr);
}

}  // namespace
