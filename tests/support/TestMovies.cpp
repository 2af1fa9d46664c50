#include "support/TestMovies.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmo_test {

std::string demoMoviePath() { return std::string(VELMO_SOURCE_DIR) + "/devices/movies/demo.mp4"; }

std::string y4mMovie(int width, int height, const std::vector<ui::Color>& pictures) {
  std::string out = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F10:1 Ip A1:1 C444\n";
  const auto plane = static_cast<size_t>(width) * static_cast<size_t>(height);
  auto byte = [](double v) {
    return static_cast<char>(static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L)));
  };
  for (const ui::Color& c : pictures) {
    // BT.601 in the studio range, as a decoder that is told nothing else reads it.
    const double y = 16 + 65.481 * c.red + 128.553 * c.green + 24.966 * c.blue;
    const double u = 128 - 37.797 * c.red - 74.203 * c.green + 112.0 * c.blue;
    const double v = 128 + 112.0 * c.red - 93.786 * c.green - 18.214 * c.blue;
    out += "FRAME\n";
    out.append(plane, byte(y));
    out.append(plane, byte(u));
    out.append(plane, byte(v));
  }
  return out;
}

bool colourNear(const ui::Color& colour, int red, int green, int blue, int tolerance) {
  auto near = [&](double channel, int want) { return std::abs(std::lround(channel * 255) - want) <= tolerance; };
  return near(colour.red, red) && near(colour.green, green) && near(colour.blue, blue);
}

}  // namespace velmo_test
