/*
 * Checks the image codecs: PNG and JPEG encoding and decoding, screenshot files, every PNG colour
 * type read as cairo reads it, GIF frames and interlacing, limits that refuse a picture before its
 * pixels are allocated, and bundle images found by name and decoded lazily. libpng, cairo and
 * giflib build or read reference files, so the codec is compared with output from a separate
 * library. sampleImage and flat supply small, known pictures. NamedImageTest writes a temporary
 * bundle folder and runs a TestProcess on it for each test, ending the process before the folder
 * is deleted.
 */
#include <cairo.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/ImageEffects.h"
#include "support/TestPictures.h"
#include "support/TestProcess.h"

namespace {

using ui::Bitmap;
using ui::Color;
using ui::Image;

// A 4 × 2 picture: red, green, blue and half-transparent white on top, black and clear below.
Image sampleImage() {
  // Pixel (1, 1) is left as Bitmap makes it.
  Bitmap b(4, 2);
  b.setColorAt(0, 0, Color::redColor());
  b.setColorAt(1, 0, Color::greenColor());
  b.setColorAt(2, 0, Color::blueColor());
  b.setColorAt(3, 0, Color::withWhite(1, 0.5));
  b.setColorAt(0, 1, Color::blackColor());
  // Scale 1, so points equal pixels.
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
  Image image = sampleImage();
  auto png = ui::pngRepresentation(image);
  ASSERT_TRUE(png);
  auto back = ui::decodeImage(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 4);
  EXPECT_EQ(back->height, 2);
  // PNG is lossless, so every pixel comes back equal, including the half-transparent one.
  EXPECT_EQ(back->pixels, image.bitmap().pixels);
}

// Screenshots are written for speed: zlib at its fastest level (its stream header says which), pixels as
// pngRepresentation keeps them, transparent or opaque.
TEST(ImageCodecTest, PngFilesAreCompressedAtTheFastestLevelAndKeepWhatPngKeeps) {
  Bitmap stripes(64, 40);
  for (int y = 0; y < 40; ++y) {
    // Red climbs with x, green alternates every 8 columns and blue climbs with y, which gives the
    // compressor rows that differ.
    for (int x = 0; x < 64; ++x) stripes.setColorAt(x, y, Color::rgb255(x * 4, (x / 8) % 2 ? 200 : 30, y * 6));
  }
  const std::filesystem::path folder = testing::TempDir();
  int n = 0;
  // A picture with transparency, an opaque one and a 1 × 1 clear one.
  for (const Image& image : {sampleImage(), Image(stripes, 1), flat(1, 1, Color::clearColor())}) {
    SCOPED_TRACE(n);
    const std::filesystem::path path = folder / ("velmo_screenshot_" + std::to_string(n++) + ".png");
    ASSERT_TRUE(ui::writePNG(image, path.string()));
    // Only the owner's read and write bits may be set, none for group or others.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "a screenshot is its owner's alone";
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    // The four type bytes of IDAT are followed by the zlib stream, so data + 4 is its first header
    // byte and data + 5 its second.
    const size_t data = bytes.find("IDAT");
    ASSERT_NE(data, std::string::npos);
    ASSERT_GT(bytes.size(), data + 6);
    // The top two bits of zlib's second header byte hold the compression level, and 0 marks the
    // fastest.
    EXPECT_EQ(static_cast<unsigned char>(bytes[data + 5]) >> 6, 0) << "zlib's fastest level";
    auto back = ui::decodeImage(bytes);
    // What writePNG stores must decode to the same pixels as pngRepresentation's output.
    auto kept = ui::decodeImage(*ui::pngRepresentation(image));
    ASSERT_TRUE(back && kept);
    EXPECT_EQ(back->width, image.pixelWidth());
    EXPECT_EQ(back->pixels, kept->pixels);
  }
  // An empty bitmap writes nothing and reports failure.
  EXPECT_FALSE(ui::writePNG(Image(Bitmap(), 1), (folder / "velmo_empty.png").string()));
}

TEST(ImageCodecTest, JpegDecodesToWhatWasEncodedAndQualityTradesSize) {
  Image image = flat(32, 16, Color::rgb255(254, 102, 0));
  auto best = ui::jpegRepresentation(image, 1);
  auto half = ui::jpegRepresentation(image, 0.5);
  ASSERT_TRUE(best && half);
  // The JPEG start-of-image marker.
  EXPECT_EQ(best->substr(0, 3), "\xFF\xD8\xFF");
  auto back = ui::decodeImage(*half);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 32);
  EXPECT_EQ(back->height, 16);
  Color c = back->colorAt(10, 8);
  // A flat 32 × 16 block comes back within 4 on each channel.
  EXPECT_NEAR(c.red255(), 254, 4);
  EXPECT_NEAR(c.green255(), 102, 4);
  EXPECT_NEAR(c.blue255(), 0, 4);
  // JPEG has no alpha channel, so decoded pixels are opaque.
  EXPECT_EQ(c.alpha255(), 255);

  // Detail costs bytes at high quality and is thrown away at low quality.
  Bitmap noisy(64, 64);
  unsigned seed = 7;
  for (auto& p : noisy.pixels) {
    // A fixed seed gives the same noise on every run. Alpha is forced opaque, and the colour takes
    // the low 24 bits of the state shifted right by 8.
    seed = seed * 1103515245u + 12345u;
    p = 0xFF000000u | (seed >> 8 & 0xFFFFFFu);
  }
  auto fine = ui::jpegRepresentation(Image(noisy, 1), 0.95);
  auto coarse = ui::jpegRepresentation(Image(noisy, 1), 0.1);
  ASSERT_TRUE(fine && coarse);
  // At 0.95 the noise costs more than twice the bytes it costs at 0.1.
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
  // A clear picture decodes as opaque black, within 4.
  EXPECT_LT(back->colorAt(8, 8).red255(), 4);
  EXPECT_EQ(back->colorAt(8, 8).alpha255(), 255);
}

// A PNG of the given colour type and depth, written with libpng: rows of bytes as that type lays them out.
struct PngKind {
  // Label printed by SCOPED_TRACE.
  const char* name;
  // A libpng PNG_COLOR_TYPE_* value.
  int colorType;
  // Bits per channel or, for palettes, per index.
  int depth;
  bool interlaced = false;
  bool transparentEntry = false;  // a tRNS chunk: a palette entry or a grey or RGB value that is clear
};

std::string pngOf(const PngKind& kind, int width, int height) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t length) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), length);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, kind.depth, kind.colorType,
               kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Palette pictures get four entries. With transparentEntry, entry 1 is fully clear and entry 2
  // is partly clear.
  if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[4] = {{255, 0, 0}, {0, 200, 40}, {10, 20, 250}, {128, 128, 128}};
    png_set_PLTE(png, info, palette, 4);
    if (kind.transparentEntry) {
      png_byte alphas[4] = {255, 0, 100, 255};
      png_set_tRNS(png, info, alphas, 4, nullptr);
    }
  } else if (kind.transparentEntry) {
    // Other types mark one value as clear: grey 1, or RGB (1, 2, 3).
    png_color_16 clear{};
    clear.gray = 1;
    clear.red = 1;
    clear.green = 2;
    clear.blue = 3;
    png_set_tRNS(png, info, nullptr, 0, &clear);
  }
  png_write_info(png, info);
  const int channels = kind.colorType == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                       : kind.colorType == PNG_COLOR_TYPE_RGB        ? 3
                       : kind.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                     : 1;
  // Bits per row, rounded up to whole bytes. 13 grey-1 pixels are 13 bits, or 2 bytes; 13 RGBA-16
  // pixels are 832 bits, or 104 bytes.
  const size_t rowBytes = (static_cast<size_t>(width) * channels * kind.depth + 7) / 8;
  std::vector<std::vector<png_byte>> rows(static_cast<size_t>(height), std::vector<png_byte>(rowBytes));
  for (int y = 0; y < height; ++y) {
    for (size_t i = 0; i < rowBytes; ++i) {
      // A fixed pattern that differs by row and by byte, so every channel and row is checked.
      png_byte value = static_cast<png_byte>(y * 37 + i * 53 + (i % 3) * 11);
      // Keeps palette indices within the four entries: modulo 4 at depth 8, and at depth 2 each
      // 2-bit field masked to 0 or 1.
      if (kind.colorType == PNG_COLOR_TYPE_PALETTE) value = kind.depth == 8 ? value % 4 : value & 0x55;
      rows[static_cast<size_t>(y)][i] = value;
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  // libpng reads the rows through an array of row pointers.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// What cairo makes of the same file, in the bitmap's layout.
std::optional<Bitmap> cairoReading(const std::string& bytes) {
  // Read position in the borrowed bytes; offset never passes size.
  struct Cursor {
    const std::string* bytes;
    size_t offset;
  } cursor{&bytes, 0};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* c = static_cast<Cursor*>(closure);
        // Because offset ≤ size, the subtraction cannot wrap. A request for more than remains
        // fails the whole read.
        if (c->bytes->size() - c->offset < length) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, c->bytes->data() + c->offset, length);
        c->offset += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &cursor);
  std::optional<Bitmap> result;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    // RGB24 leaves the top byte unset, so opaque pictures get it filled in below to match the
    // Bitmap's alpha.
    const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    Bitmap bitmap(w, h);
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                          static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(surface));
      for (int x = 0; x < w; ++x) bitmap.pixels[static_cast<size_t>(y) * w + x] = row[x] | (opaque ? 0xFF000000u : 0);
    }
    result = std::move(bitmap);
  }
  // The surface is destroyed whether or not reading succeeded.
  cairo_surface_destroy(surface);
  return result;
}

// Every kind of PNG a picture may come as is read pixel for pixel as cairo reads it, which drew the app's
// pictures before.
TEST(ImageCodecTest, EveryKindOfPngReadsAsCairoReadsIt) {
  const PngKind kinds[] = {
      {"rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
      {"rgba 16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
      {"rgb 8", PNG_COLOR_TYPE_RGB, 8},
      {"rgb 8 with a clear colour", PNG_COLOR_TYPE_RGB, 8, false, true},
      {"rgb 16", PNG_COLOR_TYPE_RGB, 16},
      {"grey 1", PNG_COLOR_TYPE_GRAY, 1},
      {"grey 4 with a clear value", PNG_COLOR_TYPE_GRAY, 4, false, true},
      {"grey 8", PNG_COLOR_TYPE_GRAY, 8},
      {"grey 16", PNG_COLOR_TYPE_GRAY, 16},
      {"grey and alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {"palette 2", PNG_COLOR_TYPE_PALETTE, 2},
      {"palette 8 with clear entries", PNG_COLOR_TYPE_PALETTE, 8, false, true},
      {"rgba 8 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
      {"palette 8 interlaced", PNG_COLOR_TYPE_PALETTE, 8, true},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // 13 × 9 keeps rows of sub-byte depths from ending on a byte boundary, so row padding is
    // exercised.
    const std::string bytes = pngOf(kind, 13, 9);
    const auto expected = cairoReading(bytes);
    ASSERT_TRUE(expected);
    const auto decoded = ui::decodeImage(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 13);
    EXPECT_EQ(decoded->height, 9);
    // Must equal cairo's reading exactly.
    EXPECT_EQ(decoded->pixels, expected->pixels);
  }
}

TEST(ImageCodecTest, DamagedOrUnknownBytesDecodeToNothing) {
  auto png = ui::pngRepresentation(sampleImage());
  auto jpeg = ui::jpegRepresentation(flat(16, 16, Color::redColor()), 0.5);
  // Empty bytes, text, half a PNG, a 40-byte JPEG prefix and a GIF signature plus one byte.
  for (const std::string& bytes : {std::string(), std::string("not an image"), png->substr(0, png->size() / 2),
                                   jpeg->substr(0, 40), std::string("GIF89a\x01")}) {
    EXPECT_FALSE(ui::decodeImage(bytes)) << bytes.size();
    // Image::withData gives null for the same bytes.
    EXPECT_EQ(Image::withData(bytes), nullptr);
  }
  // A bare signature holds no frames.
  EXPECT_FALSE(ui::decodeGifFrames("GIF89a"));
  // Empty bitmaps encode to nothing in either format.
  EXPECT_FALSE(ui::pngRepresentation(Image(Bitmap(), 1)));
  EXPECT_FALSE(ui::jpegRepresentation(Image(Bitmap(), 1), 0.5));
}

// A 2 × 1 GIF of two frames: red-blue for 0.2 s, then a frame whose left pixel is transparent (the red shows
// through) and whose right pixel is green, for 0.5 s.
std::string twoFrameGif() { return velmo_test::gif(2, 1, {{20, -1, {0, 1}}, {50, 3, {3, 2}}}); }

TEST(ImageCodecTest, GifFramesComeWithTheirDelaysComposedOverEarlierFrames) {
  // The 2 sets each frame image's scale.
  auto frames = ui::decodeGifFrames(twoFrameGif(), 2);
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 2u);
  // Delays come back in seconds.
  EXPECT_DOUBLE_EQ((*frames)[0].delay, 0.2);
  EXPECT_DOUBLE_EQ((*frames)[1].delay, 0.5);
  EXPECT_EQ((*frames)[0].image->scale(), 2);
  EXPECT_EQ((*frames)[0].image->bitmap().colorAt(1, 0), Color::blueColor());
  // Frame 2's left pixel is transparent, so frame 1's red shows through once the frames are
  // composed.
  EXPECT_EQ((*frames)[1].image->bitmap().colorAt(0, 0), Color::redColor());
  EXPECT_EQ((*frames)[1].image->bitmap().colorAt(1, 0), Color::greenColor());
  // As a plain image a GIF is its first frame.
  EXPECT_EQ(Image::withData(twoFrameGif())->bitmap().colorAt(0, 0), Color::redColor());
}

// A GIF whose one-pixel screen holds one frame that claims `width` × `height`: the frame's descriptor is all
// there is, so a decoder that believes it allocates the whole raster before finding the data missing.
std::string gifClaiming(int width, int height) {
  std::string out("GIF89a");
  // Writes v as two little-endian bytes.
  auto le16 = [&](int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
  };
  // A 1 × 1 logical screen.
  le16(1);
  le16(1);
  out += "\x80\x00\x00";  // a global table of two colours
  out += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
  // Image separator: the frame descriptor starts here.
  out += ',';
  le16(0);
  le16(0);
  // The claimed frame size; 60000 still fits in 16 bits.
  le16(width);
  le16(height);
  out += std::string("\x00\x02\x00;", 4);
  return out;
}

TEST(ImageCodecTest, PicturesBeyondTheLimitsAreRefusedBeforeTheirPixelsAreMade) {
  const std::string png = *ui::pngRepresentation(flat(40, 30, Color::redColor()));
  const std::string jpeg = *ui::jpegRepresentation(flat(40, 30, Color::redColor()), 0.8);
  const std::string gif = twoFrameGif();
  struct Case {
    const char* what;
    const std::string* bytes;
    ui::ImageDecodeLimits limits;
    bool decodes;
  };
  // The PNG and JPEG are 40 × 30 = 1200 pixels, so a first field of 39 or 29, or a second field of
  // 1199 or 1000, refuses them. The GIF is 2 × 1.
  const Case cases[] = {
      {"png within", &png, {40, 1200, 1200}, true},
      {"png too wide", &png, {39, 1200, 1200}, false},
      {"png too many pixels", &png, {64, 1199, 1200}, false},
      {"jpeg within", &jpeg, {40, 1200, 1200}, true},
      {"jpeg too tall", &jpeg, {29, 1200, 1200}, false},
      {"jpeg too many pixels", &jpeg, {64, 1000, 1200}, false},
      {"gif within", &gif, {2, 2, 4}, true},
      {"gif canvas too wide", &gif, {1, 2, 4}, false},
  };
  for (const Case& c : cases) {
    auto bitmap = ui::decodeImage(*c.bytes, c.limits);
    EXPECT_EQ(bitmap.has_value(), c.decodes) << c.what;
  }

  // The frames of an animation count together.
  EXPECT_TRUE(ui::decodeGifFrames(gif, 1, {2, 2, 4}));
  // Two frames of 2 pixels make 4, which is over a limit of 3.
  EXPECT_FALSE(ui::decodeGifFrames(gif, 1, {2, 2, 3}));
  EXPECT_TRUE(ui::decodeImage(gif, {2, 2, 3})) << "a still picture needs the first frame only";

  // Headers that claim a huge picture in a few bytes: refused by the default limits, nothing allocated.
  std::string hugePng = png;
  // Offset 16 is past the 8-byte signature and IHDR's length and type, where the width and height
  // begin.
  hugePng.replace(16, 8, std::string("\x00\x00\x75\x30\x00\x00\x75\x30", 8));  // 30000 × 30000
  EXPECT_FALSE(ui::decodeImage(hugePng));
  EXPECT_FALSE(ui::decodeImage(gifClaiming(60000, 60000)));
  // Every entry point refuses the same claimed 60000 × 60000 frame.
  EXPECT_FALSE(ui::decodeGifFrames(gifClaiming(60000, 60000)));
  EXPECT_EQ(Image::withData(gifClaiming(60000, 60000)), nullptr);
}

int appendGif(GifFileType* gif, const GifByteType* data, int length) {
  // Appends to the string held in UserData; returning length reports every byte as written.
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  return length;
}

// Written by hand rather than by the shared writer: only here are the rows interlaced.
TEST(ImageCodecTest, InterlacedGifRowsLandInTheirPlaces) {
  std::string out;
  int error = 0;
  // giflib writes through appendGif into `out`.
  GifFileType* gif = EGifOpen(&out, appendGif, &error);
  GifColorType colors[2] = {{0, 0, 0}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(2, colors);
  // A 1 × 8 screen with the two-colour map.
  EGifPutScreenDesc(gif, 1, 8, 1, 0, map);
  // The true flag marks the frame as interlaced.
  EGifPutImageDesc(gif, 0, 0, 1, 8, true, nullptr);
  // Interlaced rows are written in the passes' order: rows 0, 4, 2, 6, 1, 3, 5, 7. Row 2 alone is white.
  for (int row : {0, 4, 2, 6, 1, 3, 5, 7}) {
    GifPixelType pixel = row == 2 ? 1 : 0;
    EGifPutLine(gif, &pixel, 1);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  auto bitmap = ui::decodeImage(out);
  ASSERT_TRUE(bitmap);
  for (int y = 0; y < 8; ++y) {
    // Only row 2 is white, which shows each pass's row landed in its place.
    EXPECT_EQ(bitmap->colorAt(0, y), y == 2 ? Color::whiteColor() : Color::blackColor()) << y;
  }
}

class NamedImageTest : public ::testing::Test {
 protected:
  NamedImageTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmo-bundle-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place with a unique name. Without a folder the fixture cannot
    // go on, so it aborts.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    bundle = pattern;
    std::filesystem::create_directories(bundle / "images");
    // arrow has a red @2x file and a blue 1x file, so the colour shows which one lookup picked.
    write("images/arrow@2x.png", flat(24, 40, Color::redColor()));
    write("images/arrow.png", flat(12, 20, Color::blueColor()));
    write("plain.png", flat(5, 5, Color::greenColor()));
    write("photo.jpg", flat(8, 8, Color::whiteColor()));
    // Started after the files exist, on the bundle folder.
    app = std::make_unique<velmo_test::TestProcess>(bundle);
  }
  ~NamedImageTest() override {
    // The process ends before its bundle folder is removed.
    app.reset();
    std::filesystem::remove_all(bundle);
  }
  void write(const std::string& name, const Image& image) {
    // .jpg names are written as JPEG at 0.9, and all others as PNG.
    auto bytes = name.ends_with(".jpg") ? ui::jpegRepresentation(image, 0.9) : ui::pngRepresentation(image);
    std::ofstream(bundle / name, std::ios::binary) << *bytes;
  }

  std::filesystem::path bundle;
  std::unique_ptr<velmo_test::TestProcess> app;
};

TEST_F(NamedImageTest, FindsTheDoubleScaleFileFirstAndKeepsTheName) {
  auto arrow = Image::named("arrow.png");
  ASSERT_TRUE(arrow);
  // The red @2x file's 24 × 40 pixels at scale 2 make 12 × 20 points; red shows it was chosen over
  // the blue 1x file.
  EXPECT_EQ(arrow->scale(), 2);
  EXPECT_EQ(arrow->size(), (ui::Size{12, 20}));
  EXPECT_EQ(arrow->name(), "arrow.png");
  EXPECT_EQ(arrow->bitmap().colorAt(0, 0), Color::redColor());
  // A second lookup returns the same object.
  EXPECT_EQ(Image::named("arrow.png"), arrow);  // cached

  auto bare = Image::named("arrow");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->scale(), 2);
  // A name without extension finds the same file and keeps the name as asked.
  EXPECT_EQ(bare->name(), "arrow");

  auto plain = Image::named("plain");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->scale(), 1);
  EXPECT_EQ(plain->size(), (ui::Size{5, 5}));
  auto photo = Image::named("photo");
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->size(), (ui::Size{8, 8}));

  EXPECT_EQ(Image::named("missing"), nullptr);
  // A name leading out of the bundle, an absent name and the empty name all give null.
  EXPECT_EQ(Image::named("../outside"), nullptr);
  EXPECT_EQ(Image::named(""), nullptr);
}

// Bundle pictures are loaded at start-up in numbers; their pixels take memory only once something uses them.
TEST_F(NamedImageTest, PngPixelsAreDecodedOnFirstUseOnceForEveryImageDerivedFromIt) {
  auto arrow = Image::named("arrow");
  ASSERT_TRUE(arrow);
  EXPECT_FALSE(arrow->isDecoded());
  // Size comes from the header without decoding.
  EXPECT_EQ(arrow->pixelWidth(), 24);
  EXPECT_EQ(arrow->pixelHeight(), 40);
  EXPECT_EQ(arrow->size(), (ui::Size{12, 20}));
  auto stretched = arrow->stretchableImage(2, 2);
  EXPECT_FALSE(stretched->isDecoded());
  // Reading a colour decodes the pixels, here red at point (5, 5).
  EXPECT_EQ(stretched->colorAtPoint({5, 5}), Color::redColor());
  EXPECT_TRUE(arrow->isDecoded()) << "derived images share the decoding";
  // Both images share one bitmap.
  EXPECT_EQ(&arrow->bitmap(), &stretched->bitmap());
  EXPECT_EQ(arrow->bitmap().width, 24);
  // JPEG files are decoded as soon as they load.
  EXPECT_TRUE(Image::named("photo")->isDecoded()) << "other formats decode when loaded";
}

// A frosted header shows a picture only through its blur: the blur decodes the picture for itself and leaves
// it undecoded, and uses the pixels in memory once something else has decoded them.
TEST_F(NamedImageTest, BlurringAnUndecodedPictureDoesNotKeepItsPixels) {
  auto arrow = Image::named("arrow");
  ASSERT_TRUE(arrow);
  auto blurred = ui::applyBlur(*arrow, 2, Color::clearColor(), 1);
  ASSERT_TRUE(blurred);
  EXPECT_FALSE(arrow->isDecoded());
  EXPECT_EQ(blurred->pixelWidth(), 24);
  // Point (6, 10) is the middle of the 12 × 20 picture, where a blur of all-red stays full red.
  EXPECT_EQ(blurred->colorAtPoint({6, 10}).red255(), 255) << "the blur of the red picture";
  // Pixels decoded for one use are not kept by the image.
  EXPECT_EQ(arrow->pixelsForOneUse()->colorAt(3, 3), Color::redColor());
  EXPECT_FALSE(arrow->isDecoded());

  const ui::Bitmap& kept = arrow->bitmap();
  // Once decoded, the kept bitmap is handed back instead of decoding again.
  EXPECT_EQ(arrow->pixelsForOneUse().get(), &kept) << "decoded pixels are not decoded again";
  // The blur gives the same pixels whether or not the picture was decoded first.
  EXPECT_EQ(ui::applyBlur(*arrow, 2, Color::clearColor(), 1)->bitmap().pixels, blurred->bitmap().pixels);
}

TEST_F(NamedImageTest, ABundlePngThatDoesNotKeepItsHeadersPromiseShowsNothing) {
  std::string cut = *ui::pngRepresentation(flat(6, 4, Color::redColor()));
  // The last 30 bytes are cut, so the image data ends early.
  cut.resize(cut.size() - 30);  // the end of the image data gone
  std::ofstream(bundle / "images/cut.png", std::ios::binary) << cut;
  std::string huge = *ui::pngRepresentation(flat(6, 4, Color::redColor()));
  // Byte 16 is the high byte of IHDR's width.
  huge[16] = '\x7f';  // a width beyond every limit
  std::ofstream(bundle / "images/huge.png", std::ios::binary) << huge;

  auto image = Image::named("cut");
  ASSERT_TRUE(image);
  // The header's size still stands.
  EXPECT_EQ(image->size(), (ui::Size{6, 4}));
  EXPECT_EQ(image->bitmap().width, 6);
  EXPECT_EQ(image->bitmap().height, 4);
  // Pixels that cannot be decoded stay clear at the header's size.
  EXPECT_EQ(image->bitmap().colorAt(0, 0), Color::clearColor());
  EXPECT_EQ(Image::named("huge"), nullptr);
  // pngPixelSize refuses a header past the limits but reads the cut file's.
  EXPECT_FALSE(ui::pngPixelSize(huge));
  ASSERT_TRUE(ui::pngPixelSize(cut));
  EXPECT_EQ(ui::pngPixelSize(cut)->width, 6);
}

TEST(ImageTest, DerivedImagesShareThePixelsAndCarryTheirSettings) {
  auto base = std::make_shared<Image>(flat(10, 10, Color::redColor()));
  auto stretchable = base->stretchableImage(4, 3);
  // With caps left 4 and top 3 on a 10 × 10 picture, right = 10 − 4 − 1 = 5 and bottom = 10 − 3 −
  // 1 = 6, leaving one stretchable pixel.
  EXPECT_EQ(stretchable->capInsets(), (ui::EdgeInsets{3, 4, 6, 5}));
  EXPECT_TRUE(stretchable->isResizable());
  EXPECT_EQ(&stretchable->bitmap(), &base->bitmap());
  auto templated = base->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate);
  EXPECT_EQ(templated->renderingMode(), ui::ImageRenderingMode::AlwaysTemplate);
  // Made from the base rather than the stretchable image, so it has no caps.
  EXPECT_FALSE(templated->isResizable());
  auto animated = Image::animated({base, templated}, 1.5);
  EXPECT_EQ(animated->images().size(), 2u);
  EXPECT_EQ(animated->duration(), 1.5);
  // Takes the size of its frames, which here share the base's size.
  EXPECT_EQ(animated->size(), base->size());
  // No frames, no image.
  EXPECT_EQ(Image::animated({}, 1), nullptr);
}

}  // namespace
