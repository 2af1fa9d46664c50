// Movies for tests: the demo movie the device folder keeps, and YUV4MPEG files made here, whose pictures are
// exact colours, so a test knows what every picture shows.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Color.h"

namespace velmo_test {

// devices/movies/demo.mp4: three seconds at 10 pictures a second, 320 × 240; the first second is the title card
// (the orange kDemoCard* with the portrait in the middle), then the street.
std::string demoMoviePath();
inline constexpr int kDemoCardRed = 232, kDemoCardGreen = 84, kDemoCardBlue = 44;

// A YUV4MPEG2 movie (4:4:4, 10 pictures a second) of width × height whose pictures are the given colours, one each.
std::string y4mMovie(int width, int height, const std::vector<ui::Color>& pictures);

// Whether a colour is within `tolerance` (0..255 per channel) of an RGB one.
bool colourNear(const ui::Color& colour, int red, int green, int blue, int tolerance);

}  // namespace velmo_test
