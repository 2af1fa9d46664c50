// Movies for tests: the demo movie the device folder keeps, YUV4MPEG files made here, whose pictures are exact
// colours, so a test knows what every picture shows, and movies encoded here as a phone films them (H.264 or
// MPEG-4 in a container, with the display matrix of a movie filmed upright), or as a hostile file is made (MJPEG
// pictures of another size than the container states).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/Color.h"

namespace velmo_test {

// devices/movies/demo.mp4: three seconds at 10 pictures a second, 320 × 240; the first second is the title card
// (the orange kDemoCard* with the portrait in the middle), then the street.
std::string demoMoviePath();
inline constexpr int kDemoCardRed = 232, kDemoCardGreen = 84, kDemoCardBlue = 44;

// A YUV4MPEG2 movie (4:4:4, 10 pictures a second) of width × height whose pictures are the given colours, one each.
std::string y4mMovie(int width, int height, const std::vector<ui::Color>& pictures);

// A picture of four quarters: top left, top right, bottom left, bottom right. Any turn or flip of it is told
// apart by where its colours land.
ui::Bitmap quarteredPicture(int width, int height, const std::array<ui::Color, 4>& quarters);

// A movie to encode. The display matrix is FFmpeg's own making: a clockwise turn of `rotation` degrees, then
// the flips; or `matrix`, nine words as they are.
struct EncodedMovie {
  // "h264", "mpeg4" or "mjpeg".
  std::string codec = "h264";
  int framesPerSecond = 10;
  int keyInterval = 10;
  std::vector<ui::Bitmap> pictures;
  bool displayMatrix = false;
  double rotation = 0;
  bool flipHorizontally = false;
  bool flipVertically = false;
  std::optional<std::array<int32_t, 9>> matrix;
  // The size the container states, when set; the pictures keep theirs. With "mjpeg", whose every picture states
  // its own size, a decoder meets the pictures' size and not the header's.
  std::optional<std::pair<int, int>> statedSize;
  // The colour matrix a Matroska (".mkv") file states for the track, any number a byte holds, in FFmpeg's
  // AVColorSpace numbering (1 BT.709, 5 and 6 BT.601, 9 BT.2020): one FFmpeg has no name for is written into the
  // file's bytes as a hostile file carries it.
  std::optional<int> colourMatrix;
  // The same for the colour range, in the Range element (Matroska's and FFmpeg's numbering alike: 1 the studio
  // range, 2 the full range, 3 "as the matrix says").
  std::optional<int> colourRange;
};
// Where a picture's coded bytes lie in a written file.
struct CodedPicture {
  int64_t offset = 0;
  int size = 0;
};
// Encodes the movie into `path` (its container from the extension) and tells where each picture went, in
// showing order; none, with the reason in a test failure, when it cannot.
std::optional<std::vector<CodedPicture>> writeEncodedMovie(const std::string& path, const EncodedMovie& movie);
// An AVI file of two MJPEG pictures of width × height in `colour` whose container says they are 320 × 240, so that a
// reader meets their true size only in each decoded picture; its path, or empty with a test failure. A picture
// less than three quarters as high as the header says is decoded as one field of an interlaced picture twice
// its height, as MJPEG from a camcorder is.
std::string movieLargerThanItsHeader(const std::string& path, int width, int height, const ui::Color& colour);
// Scrambles the bytes of `path` from `from` bytes into the picture to its end, leaving the container around it
// whole.
void damagePicture(const std::string& path, const CodedPicture& picture, int from);

// Whether a colour is within `tolerance` (0..255 per channel) of an RGB one.
bool colourNear(const ui::Color& colour, int red, int green, int blue, int tolerance);

}  // namespace velmo_test
