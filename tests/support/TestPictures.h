// Pictures for tests that serve or cache them.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "support/FakeBackend.h"

namespace velmo_test {

// The PNG bytes of a picture of one colour.
std::string solidPng(int width, int height, const ui::Color& color = ui::Color::redColor());
// The PNG bytes of a QR code of `text`, black on white, `side` pixels square, made with the app's own writer.
std::string qrCodePng(const std::string& text, int side = 240);
// A frame of a test GIF: its delay (hundredths of a second), the palette index that shows what lies below
// (-1: none) and its pixels row by row as palette indices: 0 red, 1 blue, 2 green, 3 black.
struct GifFrame {
  int delay;
  int transparent;
  std::vector<int> pixels;
};
// The bytes of a `width` x `height` GIF89a of these frames, each covering the whole picture and drawn over the
// ones before.
std::string gif(int width, int height, const std::vector<GifFrame>& frames);
// The bytes of a 4 x 2 animated GIF with one frame per delay (hundredths of a second); frame i is red, blue,
// green or black by i modulo 4. What this device's camera records as a movie.
std::string gifMovie(const std::vector<int>& delays);
// A real PNG of `width` x `height` transparent pixels in a file of a few dozen kilobytes: 8192 x 4096 makes 128 MB of
// pixels from about 130 KB.
std::string pngBomb(int width, int height);
// A reply that serves `bytes` as a PNG picture.
Reply pngReply(std::string bytes);

}  // namespace velmo_test
