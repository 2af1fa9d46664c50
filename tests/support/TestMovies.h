// Movies for tests: the demo movie the device folder keeps, YUV4MPEG files made here, whose pictures are exact
// colours, so a test knows what every picture shows, and movies encoded here as a phone films them (H.264 or
// MPEG-4 in a container, with the display matrix of a movie filmed upright).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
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
  std::string codec = "h264";
  int framesPerSecond = 10;
  int keyInterval = 10;
  std::vector<ui::Bitmap> pictures;
  bool displayMatrix = false;
  double rotation = 0;
  bool flipHorizontally = false;
  bool flipVertically = false;
  std::optional<std::array<int32_t, 9>> matrix;
};
// Where a picture's coded bytes lie in a written file.
struct CodedPicture {
  int64_t offset = 0;
  int size = 0;
};
// Encodes the movie into `path` (its container from the extension) and tells where each picture went, in
// showing order; none, with the reason in a test failure, when it cannot.
std::optional<std::vector<CodedPicture>> writeEncodedMovie(const std::string& path, const EncodedMovie& movie);
// Scrambles the bytes of `path` from `from` bytes into the picture to its end, leaving the container around it
// whole.
void damagePicture(const std::string& path, const CodedPicture& picture, int from);

// Whether a colour is within `tolerance` (0..255 per channel) of an RGB one.
bool colourNear(const ui::Color& colour, int red, int green, int blue, int tolerance);

}  // namespace velmo_test
